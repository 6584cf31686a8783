#pragma once
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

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
    void WriteProxiedPointer(PersistentByProxy* object);
    void WriteProxiedObject(PersistentByProxy& object);

private:
    void WriteRaw(const void* bytes, std::size_t count);
    // Registers a new identity; false (and the back-reference written) when known.
    bool RegisterOrRefer(const void* identity, std::uint32_t& index);
    void WriteBody(Persistent& object, std::uint8_t tag, std::uint32_t index);

    std::unique_ptr<std::ostream> m_out;
    std::map<const void*, std::uint32_t> m_written;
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
    // record; an object of another class than T is a corrupt stream.
    template <class T>
    void ReadPointer(T*& pointer)
    {
        pointer = Expect<T>(ReadPointerRecord(Claim::Link));
    }
    // A pointer whose holder owns the object (a container element): one object is owned
    // once, so a back-reference to an object already owned is a corrupt stream.
    template <class T>
    T* ReadOwnedPointer()
    {
        return Expect<T>(ReadPointerRecord(Claim::Owner));
    }
    // An object held by value, filled in place.
    void ReadObject(Persistent& object);
    void ReadProxiedPointer(PersistentByProxy*& pointer);
    void ReadProxiedObject(PersistentByProxy& object);

private:
    enum class Claim { Link, Owner };
    struct Entry;

    void ReadRaw(void* bytes, std::size_t count);
    Persistent* ReadPointerRecord(Claim claim);
    template <class T>
    T* Expect(Persistent* object)
    {
        if (object == nullptr)
            return nullptr;
        if (auto* typed = dynamic_cast<T*>(object))
            return typed;
        RejectClass(object);
    }
    [[noreturn]] void RejectClass(Persistent* object);

    std::unique_ptr<std::istream> m_in;
    std::uint64_t m_size = 0;
    std::map<std::uint32_t, std::unique_ptr<Entry>> m_read;
};
