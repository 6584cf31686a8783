/*
 * Writes plain values and object graphs as binary data into a file or into memory. The object
 * writers all go through WriteRecord, which ends early for a null pointer or a known identity and
 * otherwise writes a header and the body. The body comes from the object's Serialize, which can
 * call back into the same stream, so nested objects share the index map and the depth counter.
 * Indices follow the order in which identities are first met, until Close clears them.
 */
#include <fstream>
#include <sstream>

#include "common/foundation/ptstream.h"

namespace {

// Identity is the complete object, whichever base the caller's pointer names.
const void* IdentityOf(const Persistent& object)
{
    return dynamic_cast<const void*>(&object);
}

}  // namespace

optstream::optstream(const std::string& fileName)
    : out_(std::make_unique<std::ofstream>(fileName, std::ios::binary | std::ios::out | std::ios::trunc))
{}

optstream::optstream() : out_(std::make_unique<std::ostringstream>(std::ios::binary | std::ios::out)) {}

optstream::~optstream()
{
    // The result is dropped here, so a caller that must know whether the file is complete calls
    // Close itself first.
    Close();
}

bool optstream::Close()
{
    // Only the index map is reset; a memory stream keeps its bytes, so Bytes still works
    // afterwards.
    written_.clear();
    auto* file = dynamic_cast<std::ofstream*>(out_.get());
    if (file == nullptr)
        return out_->good();
    // Covers a file that never opened and also a second Close, which therefore returns false even
    // after a successful first one.
    if (!file->is_open())
        return false;
    // Buffered bytes are pushed out before the state is read, and fail() is checked again because
    // close() can report an error of its own.
    file->flush();
    const bool good = file->good();
    file->close();
    return good && !file->fail();
}

std::string optstream::Bytes() const
{
    const auto* memory = dynamic_cast<const std::ostringstream*>(out_.get());
    return memory != nullptr ? memory->str() : std::string();
}

template <class T>
optstream& optstream::WriteValue(T value)
{
    // Native byte order, as the format is defined.
    out_->write(reinterpret_cast<const char*>(&value), sizeof value);
    return *this;
}

optstream& optstream::operator<<(char value)
{
    return WriteValue(value);
}
optstream& optstream::operator<<(signed char value)
{
    return WriteValue(value);
}
optstream& optstream::operator<<(unsigned char value)
{
    return WriteValue(value);
}
optstream& optstream::operator<<(bool value)
{
    return WriteValue<std::uint8_t>(value ? 1 : 0);
}
optstream& optstream::operator<<(std::int16_t value)
{
    return WriteValue(value);
}
optstream& optstream::operator<<(std::uint16_t value)
{
    return WriteValue(value);
}
optstream& optstream::operator<<(std::int32_t value)
{
    return WriteValue(value);
}
optstream& optstream::operator<<(std::uint32_t value)
{
    return WriteValue(value);
}
optstream& optstream::operator<<(std::int64_t value)
{
    return WriteValue(value);
}
optstream& optstream::operator<<(std::uint64_t value)
{
    return WriteValue(value);
}

optstream& optstream::operator<<(const std::string& value)
{
    // The length prefix has 32 bits; a larger size would be cut by the cast below and no longer
    // match the bytes that follow.
    if (value.size() > UINT32_MAX)
        throw std::length_error("String too long for an object stream");
    WriteValue(static_cast<std::uint32_t>(value.size()));
    out_->write(value.data(), static_cast<std::streamsize>(value.size()));
    return *this;
}

optstream& optstream::operator<<(const char* value)
{
    return *this << std::string(value != nullptr ? value : "");
}

void optstream::WriteByte(std::uint8_t tag)
{
    WriteValue(tag);
}

bool optstream::RegisterOrRefer(const void* identity, std::uint32_t& index)
{
    // The size is taken before the insertion, so the first identity gets 0 and the next 1. For a
    // known identity emplace changes nothing and found holds its earlier index.
    const auto [found, inserted] = written_.emplace(identity, static_cast<std::uint32_t>(written_.size()));
    index = found->second;
    if (!inserted) {
        WriteByte(static_cast<std::uint8_t>(StreamTag::Reference));
        WriteValue(index);
    }
    return inserted;
}

void optstream::WriteBody(Persistent& object)
{
    // Checked before the increment: with a limit of 1000, the 1000th nested body is written and
    // the 1001st throws.
    if (depth_ >= kMaxObjectDepth)
        throw std::runtime_error("Objects nested too deep for an object stream");
    WriteValue(object.GetVersion());
    // The destructor lowers the depth even when Serialize throws, so the counter stays balanced.
    struct DepthGuard {
        int& depth;
        ~DepthGuard() { --depth; }
    } guard{++depth_};
    object.Serialize(*this, true, 0);
}

void optstream::WriteRecord(Persistent* object, const void* identity, StreamTag tag)
{
    if (object == nullptr) {
        WriteByte(static_cast<std::uint8_t>(StreamTag::Empty));
        return;
    }
    std::uint32_t index = 0;
    // The identity is registered before the body is written, so a cycle leading back to this
    // object ends in a back-reference instead of endless recursion.
    if (!RegisterOrRefer(identity, index))
        return;
    // The first object, written through a pointer, gives tag 3, index 0, class name, version and
    // body; writing it again gives just tag 1 and index 0.
    WriteByte(static_cast<std::uint8_t>(tag));
    WriteValue(index);
    if (tag == StreamTag::Pointer)
        *this << object->GetClassName();
    WriteBody(*object);
}

void optstream::WritePointer(Persistent* object)
{
    WriteRecord(object, object != nullptr ? IdentityOf(*object) : nullptr, StreamTag::Pointer);
}

void optstream::WriteObject(Persistent& object)
{
    WriteRecord(&object, IdentityOf(object), StreamTag::Object);
}

void optstream::WriteObjectAs(Persistent& object, const void* identity)
{
    WriteRecord(&object, identity, StreamTag::Object);
}

void optstream::WriteProxiedPointer(PersistentByProxy* object)
{
    WriteRecord(object, object != nullptr ? object->GetProxy() : nullptr, StreamTag::Pointer);
}

void optstream::WriteProxiedObject(PersistentByProxy& object)
{
    WriteRecord(&object, object.GetProxy(), StreamTag::Object);
}
