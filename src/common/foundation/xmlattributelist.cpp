#include "common/foundation/xmlattributelist.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

#include "common/foundation/textutil.h"

namespace {

std::uint32_t SizeOf(std::string_view text)
{
    if (text.size() >= UINT32_MAX)
        throw std::length_error("XmlObject: attribute text too long");
    return static_cast<std::uint32_t>(text.size());
}

std::size_t BytesOf(const XmlAttributeView& attribute)
{
    return attribute.GetName().size() + attribute.GetValue().size() + 2;
}

}  // namespace

// The views, then the bytes: each name and value followed by a zero byte. Replaced
// values may leave dead bytes behind; packing anew drops them.
struct XmlAttributeList::Block {
    std::uint32_t count;
    std::uint32_t capacity;
    std::size_t used;  // bytes taken, dead ones included
    std::size_t room;

    XmlAttributeView* Views() { return reinterpret_cast<XmlAttributeView*>(this + 1); }
    char* Bytes() { return reinterpret_cast<char*>(Views() + capacity); }

    static Block* Make(std::size_t capacity, std::size_t room)
    {
        if (capacity > UINT32_MAX)
            throw std::length_error("XmlObject: too many attributes");
        void* memory = ::operator new(sizeof(Block) + capacity * sizeof(XmlAttributeView) + room);
        return new (memory) Block{0, static_cast<std::uint32_t>(capacity), 0, room};
    }
};

XmlAttributeList::XmlAttributeList(const XmlAttributeList& other)
{
    if (other.empty())
        return;
    std::size_t bytes = 0;
    for (const XmlAttributeView& attribute : other)
        bytes += BytesOf(attribute);
    Reserve(other.size(), bytes);
    for (const XmlAttributeView& attribute : other)
        Append(attribute.GetName(), attribute.GetValue());
}

XmlAttributeList& XmlAttributeList::operator=(const XmlAttributeList& other)
{
    if (this != &other) {
        XmlAttributeList copy(other);
        std::swap(block_, copy.block_);
    }
    return *this;
}

XmlAttributeList::XmlAttributeList(XmlAttributeList&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}

XmlAttributeList& XmlAttributeList::operator=(XmlAttributeList&& other) noexcept
{
    if (this != &other) {
        Clear();
        block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
}

XmlAttributeList::~XmlAttributeList()
{
    Clear();
}

XmlAttributeList::iterator XmlAttributeList::begin()
{
    return block_ != nullptr ? block_->Views() : nullptr;
}

XmlAttributeList::iterator XmlAttributeList::end()
{
    return block_ != nullptr ? block_->Views() + block_->count : nullptr;
}

XmlAttributeList::const_iterator XmlAttributeList::begin() const
{
    return block_ != nullptr ? block_->Views() : nullptr;
}

XmlAttributeList::const_iterator XmlAttributeList::end() const
{
    return block_ != nullptr ? block_->Views() + block_->count : nullptr;
}

std::size_t XmlAttributeList::size() const
{
    return block_ != nullptr ? block_->count : 0;
}

void XmlAttributeList::Reserve(std::size_t count, std::size_t bytes)
{
    MakeRoom(count, bytes, true);
}

void XmlAttributeList::MakeRoom(std::size_t attributes, std::size_t bytes, bool exact)
{
    if (block_ != nullptr && block_->count + attributes <= block_->capacity && block_->used + bytes <= block_->room)
        return;
    std::size_t live = 0;
    for (const XmlAttributeView& attribute : *this)
        live += BytesOf(attribute);
    const std::size_t count = size();
    std::size_t capacity = block_ == nullptr ? 0 : block_->capacity;
    std::size_t room = block_ == nullptr ? 0 : block_->room;
    if (count + attributes > capacity)
        capacity = exact ? count + attributes : std::max({count + attributes, 2 * capacity, kFirstCapacity});
    if (live + bytes > room)
        room = exact ? live + bytes : std::max({live + bytes, 2 * room, kFirstRoom});
    Block* old = std::exchange(block_, Block::Make(capacity, room));
    for (std::uint32_t i = 0; i < (old == nullptr ? 0 : old->count); ++i) {
        const XmlAttributeView& from = old->Views()[i];
        XmlAttributeView& moved = block_->Views()[block_->count++];
        moved.nameSize_ = from.nameSize_;
        moved.valueSize_ = from.valueSize_;
        moved.name_ = Store(from.GetName());
        moved.value_ = Store(from.GetValue());
    }
    ::operator delete(old);
}

const char* XmlAttributeList::Store(std::string_view text)
{
    char* at = block_->Bytes() + block_->used;
    if (!text.empty())
        std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\0';
    block_->used += text.size() + 1;
    return at;
}

bool XmlAttributeList::Holds(std::string_view text) const
{
    if (block_ == nullptr || text.empty())
        return false;
    const auto* start = reinterpret_cast<const char*>(block_);
    const std::less<const char*> before;
    return !before(text.data(), start) && before(text.data(), block_->Bytes() + block_->room);
}

XmlAttributeView* XmlAttributeList::Find(std::string_view name)
{
    for (XmlAttributeView& attribute : *this) {
        if (EqualNoCase(attribute.GetName(), name))
            return &attribute;
    }
    return nullptr;
}

const XmlAttributeView* XmlAttributeList::Find(std::string_view name) const
{
    return const_cast<XmlAttributeList*>(this)->Find(name);
}

XmlAttributeView& XmlAttributeList::Set(std::string_view name, std::string_view value)
{
    if (XmlAttributeView* existing = Find(name)) {
        const auto index = static_cast<std::size_t>(existing - begin());
        // A longer value may move the attributes to a new block.
        SetValue(*existing, value);
        return begin()[index];
    }
    return Append(name, value);
}

XmlAttributeView& XmlAttributeList::Append(std::string_view name, std::string_view value)
{
    // A text taken from this very list would move while room is made for it.
    if (Holds(name) || Holds(value))
        return Append(std::string(name), std::string(value));
    const std::uint32_t nameSize = SizeOf(name);
    const std::uint32_t valueSize = SizeOf(value);
    MakeRoom(1, name.size() + value.size() + 2, false);
    XmlAttributeView& added = block_->Views()[block_->count++];
    added.nameSize_ = nameSize;
    added.valueSize_ = valueSize;
    added.name_ = Store(name);
    added.value_ = Store(value);
    return added;
}

void XmlAttributeList::SetValue(XmlAttributeView& attribute, std::string_view value)
{
    if (Holds(value)) {
        SetValue(attribute, std::string(value));
        return;
    }
    const std::uint32_t size = SizeOf(value);
    if (size <= attribute.valueSize_) {
        // Its own bytes in this block: the old value's place takes the new one.
        char* at = const_cast<char*>(attribute.value_);
        if (size != 0)
            std::memcpy(at, value.data(), size);
        at[size] = '\0';
        attribute.valueSize_ = size;
        return;
    }
    const auto index = static_cast<std::size_t>(&attribute - begin());
    MakeRoom(0, value.size() + 1, false);
    XmlAttributeView& replaced = block_->Views()[index];
    replaced.value_ = Store(value);
    replaced.valueSize_ = size;
}

void XmlAttributeList::Remove(std::string_view name)
{
    if (block_ == nullptr)
        return;
    XmlAttributeView* kept = std::remove_if(
        begin(), end(), [&](const XmlAttributeView& attribute) { return EqualNoCase(attribute.GetName(), name); });
    block_->count = static_cast<std::uint32_t>(kept - begin());
}

XmlAttributeList::iterator XmlAttributeList::Erase(const_iterator position)
{
    const auto index = static_cast<std::size_t>(position - begin());
    std::copy(begin() + index + 1, end(), begin() + index);
    --block_->count;
    return begin() + index;
}

void XmlAttributeList::Clear() noexcept
{
    ::operator delete(block_);
    block_ = nullptr;
}
