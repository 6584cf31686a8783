#include <algorithm>
#include <stdexcept>
#include <utility>

#include "common/foundation/classregistry.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/xmlobject.h"

namespace {

// XmlObject bodies being read on this thread, and the child its container is about
// to read in place. Nested inside an element's body, the only other XmlObject body a
// stream can hold is a parent link made into a new object: no writer of ours produces
// that (a container is always written before its children), and the new object would
// belong to a link that does not own it, so it is refused as corrupt. The outermost
// element settles links and depths once for the whole tree read.
thread_local int readNesting = 0;
thread_local const XmlObject* childInPlace = nullptr;

class ReadScope {
public:
    explicit ReadScope(const XmlObject* element)
    {
        const bool inPlace = std::exchange(childInPlace, nullptr) == element;
        if (readNesting > 0 && !inPlace)
            throw std::runtime_error("Corrupt object stream: an XmlObject parent link that is not its container");
        ++readNesting;
    }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;
    ~ReadScope() { --readNesting; }

    bool Outermost() const { return readNesting == 1; }
};

void ReadChildInPlace(iptstream& in, XmlObject& child)
{
    childInPlace = &child;
    try {
        in.ReadObject(child);
    } catch (...) {
        childInPlace = nullptr;
        throw;
    }
    childInPlace = nullptr;
}

// No list writes as an empty one. Each attribute goes out as an XmlAttribute made for
// the write, under the identity of the pair it stands for.
void WriteAttributes(optstream& out, const XmlObject::AttributeList* attributes)
{
    out << static_cast<std::uint64_t>(attributes != nullptr ? attributes->size() : 0);
    if (attributes == nullptr)
        return;
    for (const XmlAttributeView& attribute : *attributes) {
        XmlAttribute record(attribute);
        out.WriteObjectAs(record, &attribute);
    }
}

// Children are read in place and never moved afterwards: the stream's index keeps the
// address of every object it has read. A back-reference record is the shortest record
// one can be read from.
constexpr std::uint64_t kShortestRecord = 5;

// list() gives the list to read into; it is asked for only when the count is not zero.
// Each attribute is read into an XmlAttribute of its own and its pair appended.
template <class List>
void ReadAttributes(iptstream& in, List list)
{
    std::uint64_t count = 0;
    in >> count;
    if (count == 0)
        return;
    XmlObject::AttributeList& attributes = list();
    attributes.Reserve(std::min(count, in.BytesLeft() / kShortestRecord), 0);
    for (std::uint64_t i = 0; i < count; ++i) {
        XmlAttribute record;
        in.ReadTransientObject(record);
        attributes.Append(record.GetName(), record.GetValue());
    }
}

}  // namespace

std::uint32_t XmlObject::GetVersion() const
{
    return 0;
}

void XmlObject::Serialize(ptstream& stream, bool storing, std::uint32_t /*version*/)
{
    if (storing) {
        optstream& out = stream.AsWriter();
        out << name_ << GetText();
        out.WritePointer(parent_);
        out << depth_;
        WriteAttributes(out, &attributes_);
        WriteAttributes(out, rare_ ? &rare_->declaration : nullptr);
        const std::vector<std::string>& instructions = Instructions();
        out << static_cast<std::uint64_t>(instructions.size());
        for (const std::string& instruction : instructions)
            out << instruction;
        out << static_cast<std::uint64_t>(children_.size());
        for (XmlObject& child : children_)
            out.WriteObject(child);
        return;
    }
    iptstream& in = stream.AsReader();
    const ReadScope scope(this);
    // Children are read in place, so the stream's index keeps pointing at them; links
    // and depths are settled once, by the outermost element read.
    try {
        std::string text;
        in >> name_ >> text;
        SetText(text);
        in.ReadPointer(parent_);
        in >> depth_;
        ReadAttributes(in, [this]() -> AttributeList& { return attributes_; });
        ReadAttributes(in, [this]() -> AttributeList& { return EditDeclaration(); });
        std::uint64_t count = 0;
        in >> count;
        for (std::uint64_t i = 0; i < count; ++i)
            in >> EditInstructions().emplace_back();
        in >> count;
        if (count != 0)
            children_.reserve(children_.size() + std::min(count, in.BytesLeft() / kShortestRecord));
        for (std::uint64_t i = 0; i < count; ++i) {
            if (children_.size() == children_.capacity())
                throw std::runtime_error("XmlObject stream ends inside its children");
            ReadChildInPlace(in, children_.emplace_back());
        }
    } catch (...) {
        if (scope.Outermost()) {
            FixParents();
            SetDepth(depth_);
        }
        throw;
    }
    if (scope.Outermost()) {
        FixParents();
        SetDepth(depth_);
    }
}

void XmlObject::CopyFrom(const Persistent& other)
{
    CopyFromSameClass(*this, other);
}

std::string XmlObject::GetClassName() const
{
    return "XmlObject";
}

Persistent* XmlObject::Clone() const
{
    return new XmlObject(*this);
}

namespace {
const ClassRegistrar<XmlObject> RegisterXmlObject;
}  // namespace
