/*
 * Rebuilds a graph of Persistent objects from a tagged binary stream. A tag byte tells an empty
 * pointer, a new object and a reference by index to an earlier one apart; a new object enters the
 * index before its body is read, so references inside the body already find it. ReadBody calls the
 * object's Serialize, which may read nested records through the same methods. The count records_
 * is the clock that separates what happened inside a body from what came later. Objects read for
 * an untracked link wait in adopted_ until an owning pointer claims them or Release deletes them.
 */
#include <fstream>
#include <sstream>
#include <typeinfo>

#include "common/foundation/classregistry.h"
#include "common/foundation/ptstream.h"

// What the reader knows of an object beyond its index entry, so that a damaged stream
// can never make it delete, re-point or hand out an object unsafely.
struct iptstream::Entry : indexed_pointer {
    Entry(Persistent* object, std::uint32_t index, std::size_t position, std::uint64_t record, bool isCreated)
        : indexed_pointer(object, index), order(position), registeredAt(record), created(isCreated), owned(!isCreated)
    {}

    std::size_t order;           // position in order_
    std::size_t lastInBody = 0;  // last order_ position registered while its body was read
    std::uint64_t registeredAt;  // record counts, to tell references made after the body
    std::uint64_t bodyEnd = 0;
    std::uint64_t lastReference = 0;
    std::uint64_t claimedAt = 0;      // when an owning pointer took it
    bool created;                     // made from a pointer record of this stream
    bool owned;                       // held by value or claimed by an owning pointer
    bool madeUntracked = false;       // made for a holder the stream does not track
    std::uint64_t lastHandedOut = 0;  // when last given to a holder the stream does not track
    bool reading = false;             // its body is being read
    bool stale = false;               // lived inside a replaced object
};

namespace {

[[noreturn]] void Corrupt(const std::string& what)
{
    throw std::runtime_error("Corrupt object stream: " + what);
}

std::unique_ptr<std::istream> OpenSource(const std::string& source, StreamSource kind)
{
    if (kind == StreamSource::Memory)
        return std::make_unique<std::istringstream>(source, std::ios::binary | std::ios::in);
    return std::make_unique<std::ifstream>(source, std::ios::binary | std::ios::in);
}

}  // namespace

// A file that does not open raises nothing here: tellg gives -1, size_ becomes 0 and the first
// read of a value throws.
iptstream::iptstream(const std::string& source, StreamSource kind) : in_(OpenSource(source, kind))
{
    in_->seekg(0, std::ios::end);
    const std::streamoff end = in_->tellg();
    in_->seekg(0, std::ios::beg);
    size_ = (*in_ && end > 0) ? static_cast<std::uint64_t>(end) : 0;
}

iptstream::~iptstream()
{
    Release();
}

// Release has finished its cleanup before the count is checked; the destructor ignores the count
// because it must not throw.
void iptstream::Close()
{
    if (const std::size_t unowned = Release(); unowned != 0)
        Corrupt(std::to_string(unowned) + " objects that nothing owns");
}

std::size_t iptstream::Release()
{
    if (auto* file = dynamic_cast<std::ifstream*>(in_.get()); file != nullptr && file->is_open())
        file->close();
    size_ = position_;
    order_.clear();
    read_.clear();
    const std::size_t unowned = adopted_.size();
    for (Persistent* object : adopted_)
        delete object;
    adopted_.clear();
    return unowned;
}

std::uint64_t iptstream::BytesLeft() const
{
    return size_ - position_;
}

void iptstream::ReadRaw(void* bytes, std::size_t count)
{
    if (count > BytesLeft())
        throw std::runtime_error("Unexpected end of object stream");
    in_->read(static_cast<char*>(bytes), static_cast<std::streamsize>(count));
    if (static_cast<std::size_t>(in_->gcount()) != count) {
        size_ = position_;
        throw std::runtime_error("Unexpected end of object stream");
    }
    position_ += count;
}

// Takes the bytes as they lie in the stream, without conversion, so the stream must have the
// host's byte order and type sizes.
template <class T>
iptstream& iptstream::ReadValue(T& value)
{
    ReadRaw(&value, sizeof value);
    return *this;
}

iptstream& iptstream::operator>>(char& value)
{
    return ReadValue(value);
}
iptstream& iptstream::operator>>(signed char& value)
{
    return ReadValue(value);
}
iptstream& iptstream::operator>>(unsigned char& value)
{
    return ReadValue(value);
}
iptstream& iptstream::operator>>(std::int16_t& value)
{
    return ReadValue(value);
}
iptstream& iptstream::operator>>(std::uint16_t& value)
{
    return ReadValue(value);
}
iptstream& iptstream::operator>>(std::int32_t& value)
{
    return ReadValue(value);
}
iptstream& iptstream::operator>>(std::uint32_t& value)
{
    return ReadValue(value);
}
iptstream& iptstream::operator>>(std::int64_t& value)
{
    return ReadValue(value);
}
iptstream& iptstream::operator>>(std::uint64_t& value)
{
    return ReadValue(value);
}

iptstream& iptstream::operator>>(bool& value)
{
    // Goes through a byte because a bool may hold only 0 or 1; a stored 2 reads as true.
    value = ReadByte() != 0;
    return *this;
}

std::uint32_t iptstream::ReadLength()
{
    std::uint32_t length = 0;
    ReadValue(length);
    // Checked before the caller allocates: a length of 4000000000 with 20 bytes left throws here,
    // and no string of that size is made.
    if (length > BytesLeft())
        throw std::runtime_error("Unexpected end of object stream");
    return length;
}

iptstream& iptstream::operator>>(std::string& value)
{
    value.resize(ReadLength());
    ReadRaw(value.data(), value.size());
    return *this;
}

std::uint32_t iptstream::ReadCounted(char* buffer, std::uint32_t capacity)
{
    const std::uint32_t length = ReadLength();
    if (length > capacity)
        Corrupt("a counted text longer than its buffer");
    ReadRaw(buffer, length);
    return length;
}

std::uint8_t iptstream::ReadByte()
{
    std::uint8_t byte = 0;
    ReadValue(byte);
    return byte;
}

std::uint32_t iptstream::ReadIndex()
{
    std::uint32_t index = 0;
    ReadValue(index);
    return index;
}

iptstream::Entry& iptstream::FindEntry(std::uint32_t index)
{
    const auto found = read_.find(index);
    if (found == read_.end())
        throw std::runtime_error("Indexed object not found.");
    if (found->second->stale)
        Corrupt("a reference into a replaced object");
    found->second->lastReference = records_;
    return *found->second;
}

// Returns null for an index already in use; the object is then still read, but no reference can
// reach it. Entries sit behind unique_ptr, so the pointers in order_ stay valid while read_ grows.
iptstream::Entry* iptstream::Register(std::uint32_t index, Persistent* identity, bool created)
{
    // A damaged stream may reuse an index: the first registration stays.
    auto [found, inserted] = read_.try_emplace(index);
    if (!inserted)
        return nullptr;
    found->second = std::make_unique<Entry>(identity, index, order_.size(), records_, created);
    order_.push_back(found->second.get());
    return found->second.get();
}

void iptstream::ReadBody(Persistent& object, Entry* entry)
{
    // Each level recurses through Serialize, so the limit keeps deep nesting from exhausting the
    // call stack.
    if (depth_ >= kMaxObjectDepth)
        Corrupt("objects nested too deep");
    std::uint32_t version = 0;
    ReadValue(version);
    // Runs on a throw too, so depth_ and reading do not stay set after a failed body. With the
    // object at position 2 and two more registered inside its body, order_ holds 5 entries and
    // lastInBody becomes 4.
    struct Guard {
        int& depth;
        Entry* entry;
        const iptstream& stream;
        ~Guard()
        {
            --depth;
            if (entry != nullptr) {
                entry->reading = false;
                entry->lastInBody = stream.order_.size() - 1;
                entry->bodyEnd = stream.records_;
            }
        }
    } guard{++depth_, entry, *this};
    if (entry != nullptr)
        entry->reading = true;
    object.Serialize(*this, false, version);
}

Persistent* iptstream::CreateNamed()
{
    std::string className;
    *this >> className;
    const ClassRecord* record = ClassRegistry::Find(className);
    if (record == nullptr)
        throw std::runtime_error("Attempting to stream unregistered class: " + className);
    return record->creator();
}

Persistent* iptstream::ReadReference(Claim claim, Persistent** location)
{
    Entry& entry = FindEntry(ReadIndex());
    Persistent* object = entry.GetObject();
    if (claim == Claim::Owner && object != nullptr) {
        // An owner of an object it already holds, or of its own container, would free it twice.
        if (entry.owned || entry.reading)
            Corrupt("an object owned twice");
        entry.owned = true;
        entry.claimedAt = records_;
        adopted_.erase(object);
    }
    if (location == nullptr) {
        // No location is known that could be re-pointed later, so the entry notes when the object
        // was handed out.
        entry.lastHandedOut = records_;
        return object;
    }
    *location = object;
    entry.AddReference(location);
    return object;
}

// With a location, the object is attached before its body is read and stays there if the body
// throws; without one, the unique_ptr keeps it until the body is complete.
iptstream::Record iptstream::ReadNewObject(Claim claim, Persistent** location)
{
    const std::uint32_t index = ReadIndex();
    std::unique_ptr<Persistent> object(CreateNamed());
    Entry* entry = Register(index, object.get(), true);
    if (entry != nullptr) {
        // Objects belong to the pointer they were read into; a link holds without owning.
        entry->owned = claim == Claim::Owner || location != nullptr;
        entry->madeUntracked = location == nullptr;
    }
    if (claim == Claim::Link && location == nullptr)
        adopted_.insert(object.get());
    if (location != nullptr) {
        *location = object.release();
        if (entry != nullptr)
            entry->AddReference(location);
        Persistent* attached = *location;
        ReadBody(*attached, entry);
        return {attached, true};
    }
    try {
        ReadBody(*object, entry);
    } catch (...) {
        // The unique_ptr deletes the object as the exception leaves, so the index and adopted_
        // must let go of it first, or Release would delete it again.
        Forget(object.get());
        adopted_.erase(object.get());
        throw;
    }
    return {object.release(), true};
}

iptstream::Record iptstream::ReadPointerRecord(Claim claim, Persistent** location)
{
    ++records_;
    lastCreated_ = false;
    Record record{nullptr, false};
    switch (static_cast<StreamTag>(ReadByte())) {
    case StreamTag::Empty:
        if (location != nullptr)
            *location = nullptr;
        break;
    case StreamTag::Reference:
        record.object = ReadReference(claim, location);
        break;
    case StreamTag::Pointer:
        record = ReadNewObject(claim, location);
        break;
    default:
        throw std::runtime_error("Invalid byte value");
    }
    // Set only now because records nested in the body have overwritten lastCreated_ meanwhile.
    lastCreated_ = record.created;
    return record;
}

bool iptstream::LastReadCreated() const
{
    return lastCreated_;
}

void iptstream::ReadPointer(Persistent*& pointer)
{
    ReadPointerRecord(Claim::Link, &pointer);
}

// The entries stay in the index, marked stale, so that FindEntry refuses their indexes instead of
// treating them as unknown.
void iptstream::Forget(const Persistent* object)
{
    for (Entry* entry : order_) {
        if (entry->GetObject() == object) {
            entry->Retarget(nullptr);
            entry->stale = true;
        }
    }
}

// The name is taken first, since the object may be deleted before the message is built. An object
// reached by reference is left alone, as this record did not make it.
void iptstream::RejectClass(Record record)
{
    const std::string className = record.object->GetClassName();
    if (record.created) {
        Forget(record.object);
        adopted_.erase(record.object);
        delete record.object;
    }
    Corrupt("an object of class " + className + " where another class belongs");
}

// Supersede may delete the earlier object, so it has to be one made from a pointer record, of
// exactly the same class, and not one whose Serialize is still running.
void iptstream::CheckReplaceable(const Entry& entry, const Persistent& previous, const Persistent& replacement) const
{
    if (!entry.created)
        Corrupt("a back-reference to an object held by value");
    if (typeid(previous) != typeid(replacement))
        Corrupt("a back-reference to an object of another class");
    if (entry.reading)
        Corrupt("a back-reference to an object being read");
}

// Tells what the container's destruction takes along. A container at position 2 with lastInBody 4
// covers positions 3 and 4. An older object counts too if it was claimed inside: with registeredAt
// 7 and bodyEnd 9, a claim at record 8 does, while claimedAt 0, which means never claimed, does
// not.
bool iptstream::DiesWith(const Entry& candidate, const Entry& container) const
{
    const bool registeredInside = candidate.order > container.order && candidate.order <= container.lastInBody;
    const bool claimedInside = candidate.claimedAt > container.registeredAt && candidate.claimedAt <= container.bodyEnd;
    return registeredInside || claimedInside;
}

void iptstream::Supersede(Entry& entry, Persistent& replacement)
{
    // An object handed out untracked after its body stays with its holder (or, for a
    // link, with the stream until Close); holders inside its own body go with it.
    if (entry.madeUntracked || entry.lastHandedOut > entry.bodyEnd) {
        entry.Retarget(&replacement);
    } else {
        // The heap copy goes, and with it what was read or claimed inside its body;
        // nothing read after its body may still refer there.
        for (const Entry* other : order_) {
            if (other != &entry && DiesWith(*other, entry) && other->lastReference > entry.bodyEnd)
                Corrupt("a reference into an object later replaced");
        }
        // Entries change only after the loop above has found no forbidden reference, so a throw
        // there leaves the index as it was.
        for (Entry* other : order_) {
            if (other != &entry && DiesWith(*other, entry)) {
                other->Retarget(nullptr);
                other->stale = true;
            }
        }
        entry.SetTarget(&replacement);
    }
    // The entry now names an object held by value, so a second replacement and a later owning
    // claim are both refused.
    entry.created = false;
    entry.owned = true;
    entry.madeUntracked = false;
    entry.lastHandedOut = 0;
}

// For objects streamed by proxy the index holds the proxy, and the object itself is reached
// through the proxy's owner. A null entry fails the cast and throws.
Persistent* iptstream::ProxyOwner(Entry& entry)
{
    auto* proxy = dynamic_cast<StreamProxy*>(entry.GetObject());
    if (proxy == nullptr)
        throw std::runtime_error("Indexed object pointer NULL");
    if (proxy->GetOwner() == nullptr)
        throw std::runtime_error("PersistentByProxy proxyOwner is NULL");
    return proxy->GetOwner();
}

// Serves an object held by value whose index was already read through a pointer: it copies the
// earlier object's content and takes over the entry.
void iptstream::ReplaceFromEntry(Entry& entry, Persistent& object, Persistent* identity)
{
    const bool proxied = identity != &object;
    if (entry.GetObject() == identity)
        return;
    Persistent* previous = proxied ? ProxyOwner(entry) : entry.GetObject();
    if (previous == nullptr)
        throw std::runtime_error("Indexed object pointer NULL");
    CheckReplaceable(entry, *previous, object);
    // Must come before Supersede, which may delete the object copied from.
    object.CopyFrom(*previous);
    if (proxied) {
        // The earlier object stays with the pointer it was read into.
        entry.Retarget(identity);
        entry.created = false;
        entry.owned = true;
    } else {
        Supersede(entry, object);
    }
}

// The index stores identity, which is the object itself or, when it is streamed by proxy, its
// proxy. An empty tag is invalid here because a held object cannot be absent. The result is null
// after a duplicate index.
iptstream::Entry* iptstream::ReadHeldObject(Persistent& object, Persistent* identity)
{
    ++records_;
    switch (static_cast<StreamTag>(ReadByte())) {
    case StreamTag::Reference: {
        Entry& entry = FindEntry(ReadIndex());
        ReplaceFromEntry(entry, object, identity);
        return &entry;
    }
    case StreamTag::Object: {
        const std::uint32_t index = ReadIndex();
        Entry* entry = Register(index, identity, false);
        ReadBody(object, entry);
        return entry;
    }
    default:
        throw std::runtime_error("Invalid byte value");
    }
}

void iptstream::ReadObject(Persistent& object)
{
    ReadHeldObject(object, &object);
}

// The entry goes stale after the read because the object may not live on; a later reference then
// fails in FindEntry instead of reaching a dead address.
void iptstream::ReadTransientObject(Persistent& object)
{
    Entry* entry = ReadHeldObject(object, &object);
    if (entry != nullptr && entry->GetObject() == &object) {
        entry->Retarget(nullptr);
        entry->stale = true;
    }
}

void iptstream::ReadProxiedObject(PersistentByProxy& object)
{
    ReadHeldObject(object, object.GetProxy());
}

// The index tracks only Persistent* locations, so this pointer cannot be re-pointed later; its
// entry is marked untracked, and the object stays with its holder.
void iptstream::ReadProxiedPointer(PersistentByProxy*& pointer)
{
    ++records_;
    lastCreated_ = false;
    switch (static_cast<StreamTag>(ReadByte())) {
    case StreamTag::Empty:
        pointer = nullptr;
        return;
    case StreamTag::Reference: {
        Entry& entry = FindEntry(ReadIndex());
        pointer = dynamic_cast<PersistentByProxy*>(ProxyOwner(entry));
        if (pointer == nullptr)
            Corrupt("a proxy whose owner is not streamed by proxy");
        entry.lastHandedOut = records_;
        return;
    }
    case StreamTag::Pointer: {
        const std::uint32_t index = ReadIndex();
        std::unique_ptr<Persistent> made(CreateNamed());
        auto* object = dynamic_cast<PersistentByProxy*>(made.get());
        if (object == nullptr)
            Corrupt("class " + made->GetClassName() + " is not streamed by proxy");
        // Ownership passes to pointer before the body is read, so after a throw the object is
        // still held there.
        made.release();
        pointer = object;
        Entry* entry = Register(index, object->GetProxy(), true);
        if (entry != nullptr) {
            entry->owned = true;
            entry->madeUntracked = true;
        }
        ReadBody(*object, entry);
        lastCreated_ = true;
        return;
    }
    default:
        throw std::runtime_error("Invalid byte value");
    }
}
