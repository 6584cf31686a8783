#pragma once
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/foundation/indexedpointer.h"
#include "common/foundation/persistent.h"
#include "common/foundation/streamproxy.h"

class optstream;
class iptstream;

// Binary object streams in the machine's native (little-endian) order. Values: char and
// bool 1 byte, 16/32/64-bit integers 2/4/8 bytes, strings a 32-bit length then the bytes.
// Object records start with a tag byte: 0 empty pointer; 1 back-reference (index);
// 2 first object held by value (index, version, body); 3 first object reached through
// a pointer (index, class name, version, body).
class ptstream {
public:
    ptstream() = default;
    ptstream(const ptstream&) = delete;
    ptstream& operator=(const ptstream&) = delete;
    virtual ~ptstream() = default;

    // The stream as the kind Serialize was called for; std::logic_error for the other kind.
    optstream& AsWriter();
    iptstream& AsReader();
};

// The tag byte that opens every object record.
enum class StreamTag : std::uint8_t { Empty = 0, Reference = 1, Object = 2, Pointer = 3 };

// Nesting of object bodies that a stream accepts; deeper graphs are an error on both
// sides, so a damaged file cannot exhaust the stack.
inline constexpr int kMaxObjectDepth = 1000;

enum class StreamSource { File, Memory };

class optstream : public ptstream {
public:
    // Creates or truncates the file. A file that cannot be opened is not reported here;
    // Close tells whether everything was written.
    explicit optstream(const std::string& fileName);
    // Writes into memory (see Bytes).
    optstream();
    ~optstream() override;

    // True when the stream was open and every byte reached the file.
    bool Close();
    // What a memory stream holds.
    std::string Bytes() const;

    optstream& operator<<(char value);
    optstream& operator<<(signed char value);
    optstream& operator<<(unsigned char value);
    optstream& operator<<(bool value);
    optstream& operator<<(std::int16_t value);
    optstream& operator<<(std::uint16_t value);
    optstream& operator<<(std::int32_t value);
    optstream& operator<<(std::uint32_t value);
    optstream& operator<<(std::int64_t value);
    optstream& operator<<(std::uint64_t value);
    optstream& operator<<(const std::string& value);
    optstream& operator<<(const char* value);

    void WriteByte(std::uint8_t tag);
    void WritePointer(Persistent* object);
    void WriteObject(Persistent& object);
    // An object held by value that stands in for another, made for this write alone:
    // identity is what it stands for, so each stand-in gets a record of its own.
    void WriteObjectAs(Persistent& object, const void* identity);
    void WriteProxiedPointer(PersistentByProxy* object);
    void WriteProxiedObject(PersistentByProxy& object);

private:
    template <class T>
    optstream& WriteValue(T value);
    // A new identity gets the next index and true; a known one is written as a
    // back-reference and gives false.
    bool RegisterOrRefer(const void* identity, std::uint32_t& index);
    void WriteRecord(Persistent* object, const void* identity, StreamTag tag);
    void WriteBody(Persistent& object);

    std::unique_ptr<std::ostream> out_;
    std::map<const void*, std::uint32_t> written_;
    int depth_ = 0;
};

// Reads what optstream wrote, calling the same operations in the same order. Every
// failure (truncated, corrupt, unregistered class) is a std::runtime_error; no read
// allocates more than the bytes left in the stream.
//
// Objects created while reading belong to the pointers they were read into, also when a
// later read fails. Pointer locations handed to ReadPointer(Persistent*&) must be the
// pointer's final home while the stream is open (they may be re-pointed); container
// readers use ReadOwnedPointer, which hands out a pointer without tracking it.
class iptstream : public ptstream {
public:
    // source File: source is a file name; Memory: source holds the bytes themselves.
    explicit iptstream(const std::string& source, StreamSource kind = StreamSource::File);
    ~iptstream() override;

    // Closes the file and discards the index. Objects first met through a typed link and
    // never claimed by an owner are deleted; Close then throws, since links to them are
    // left dangling (the destructor deletes them silently).
    void Close();
    std::uint64_t BytesLeft() const;

    iptstream& operator>>(char& value);
    iptstream& operator>>(signed char& value);
    iptstream& operator>>(unsigned char& value);
    iptstream& operator>>(bool& value);
    iptstream& operator>>(std::int16_t& value);
    iptstream& operator>>(std::uint16_t& value);
    iptstream& operator>>(std::int32_t& value);
    iptstream& operator>>(std::uint32_t& value);
    iptstream& operator>>(std::int64_t& value);
    iptstream& operator>>(std::uint64_t& value);
    iptstream& operator>>(std::string& value);

    // A 32-bit length, then that many bytes into buffer (no terminator); a length above
    // capacity is a corrupt stream. Returns the length.
    std::uint32_t ReadCounted(char* buffer, std::uint32_t capacity);
    std::uint8_t ReadByte();

    // A pointer into a member location that the stream may later re-point.
    void ReadPointer(Persistent*& pointer);
    // A pointer into a typed member (a link such as a parent or device pointer): any
    // record; an object of another class than T is a corrupt stream. An object first met
    // here is kept by the stream until an owner claims it (see Close).
    template <class T>
    void ReadPointer(T*& pointer)
    {
        pointer = Expect<T>(ReadPointerRecord(Claim::Link, nullptr));
    }
    // A pointer whose holder owns the object (a container element): one object is owned
    // once, so a back-reference to an object already owned is a corrupt stream.
    template <class T>
    T* ReadOwnedPointer()
    {
        return Expect<T>(ReadPointerRecord(Claim::Owner, nullptr));
    }
    // Whether the last pointer read of this nesting level made its object, so that its
    // holder owns it.
    bool LastReadCreated() const;
    // An object held by value, filled in place; it must keep its address while the
    // stream is open. A back-reference to an object first read through a pointer copies
    // that object in (CopyFrom), re-points the tracked pointers and deletes the heap copy
    // with what was read inside it; refused as corrupt when the copy is of another class,
    // is still being read, or is referred to from after its body.
    void ReadObject(Persistent& object);
    // As ReadObject, into an object that lives for this read alone (a stand-in whose
    // content the caller takes): its index is retired after, so a later back-reference
    // to it is refused as corrupt rather than reaching a dead object.
    void ReadTransientObject(Persistent& object);
    // As ReadPointer and ReadObject, with the object's proxy as its identity. A proxied
    // object read by value over an earlier heap copy leaves that copy to its pointer.
    void ReadProxiedPointer(PersistentByProxy*& pointer);
    void ReadProxiedObject(PersistentByProxy& object);

private:
    enum class Claim { Link, Owner };
    struct Entry;
    struct Record {
        Persistent* object;
        bool created;  // made by this very read
    };

    void ReadRaw(void* bytes, std::size_t count);
    template <class T>
    iptstream& ReadValue(T& value);
    std::uint32_t ReadLength();
    std::uint32_t ReadIndex();
    // location null: the pointer is handed out untracked.
    Record ReadPointerRecord(Claim claim, Persistent** location);
    Record ReadNewObject(Claim claim, Persistent** location);
    Persistent* ReadReference(Claim claim, Persistent** location);
    Persistent* CreateNamed();
    Entry& FindEntry(std::uint32_t index);
    Entry* Register(std::uint32_t index, Persistent* identity, bool created);
    void ReadBody(Persistent& object, Entry* entry);
    void CheckReplaceable(const Entry& entry, const Persistent& previous, const Persistent& replacement) const;
    void Supersede(Entry& entry, Persistent& replacement);
    bool DiesWith(const Entry& candidate, const Entry& container) const;
    Persistent* ProxyOwner(Entry& entry);
    // identity is object itself, or its proxy for an object streamed by proxy.
    // The entry the object's record refers to or registered, or null.
    Entry* ReadHeldObject(Persistent& object, Persistent* identity);
    void ReplaceFromEntry(Entry& entry, Persistent& object, Persistent* identity);
    void Forget(const Persistent* object);
    std::size_t Release();
    template <class T>
    T* Expect(Record record)
    {
        if (record.object == nullptr)
            return nullptr;
        if (auto* typed = dynamic_cast<T*>(record.object))
            return typed;
        RejectClass(record);
    }
    [[noreturn]] void RejectClass(Record record);

    std::unique_ptr<std::istream> in_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::uint64_t records_ = 0;
    std::map<std::uint32_t, std::unique_ptr<Entry>> read_;
    std::vector<Entry*> order_;      // registration order: a body's objects follow its own
    std::set<Persistent*> adopted_;  // made through typed links, not yet claimed by an owner
    int depth_ = 0;
    bool lastCreated_ = false;
};
