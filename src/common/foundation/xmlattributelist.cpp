/*
 * Keeps a list's attributes in one block: a header, an array of views, then the bytes those views
 * point at. The block comes from the heap or from an arena, and its BlockRef records which. Assign
 * fills a block in one go from a parsed tag, while Set, Append and SetValue change it one
 * attribute at a time. When space runs out, MakeRoom builds a new heap block and repacks the live
 * texts, so views, iterators and text pointers taken before then no longer hold.
 */
#include "common/foundation/xmlattributelist.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

#include "common/foundation/textutil.h"
#include "common/foundation/xmlarena.h"

namespace {

std::uint32_t SizeOf(std::string_view text)
{
    if (text.size() >= UINT32_MAX)
        throw std::length_error("XmlObject: attribute text too long");
    return static_cast<std::uint32_t>(text.size());
}

std::size_t BytesOf(const XmlAttributeView& attribute)
{
    // The 2 counts the zero bytes Store writes after name and value: id="7" takes 2 + 1 + 2 = 5.
    return attribute.GetName().size() + attribute.GetValue().size() + 2;
}

}  // namespace

// The views, then the bytes: each name and value followed by a zero byte. Replaced
// values may leave dead bytes behind; packing anew drops them.
struct XmlAttributeList::Block {
    std::uint32_t count;
    // Also fixes where Bytes() starts, so it cannot change once texts are stored.
    std::uint32_t capacity;
    std::size_t used;  // bytes taken, dead ones included
    std::size_t room;

    XmlAttributeView* Views() { return reinterpret_cast<XmlAttributeView*>(this + 1); }
    char* Bytes() { return reinterpret_cast<char*>(Views() + capacity); }

    static BlockRef Make(std::size_t capacity, std::size_t room, XmlArena* arena)
    {
        if (capacity > UINT32_MAX)
            throw std::length_error("XmlObject: too many attributes");
        static_assert(alignof(Block) >= 2, "the low bit of a block's address marks an arena's");
        const std::size_t size = sizeof(Block) + capacity * sizeof(XmlAttributeView) + room;
        void* memory = arena != nullptr ? arena->Allocate(size) : ::operator new(size);
        return {new (memory) Block{0, static_cast<std::uint32_t>(capacity), 0, room}, arena != nullptr};
    }

    static void Release(BlockRef block) noexcept
    {
        // An arena's block is left alone here; its memory goes back with the arena's chunks.
        if (block != nullptr && !block.InArena())
            ::operator delete(block.get());
    }
};

static_assert(alignof(XmlAttributeView) <= XmlArena::kAlignment);

XmlAttributeList::XmlAttributeList(const XmlAttributeList& other)
{
    if (other.empty())
        return;
    // Sized by the live bytes, so the copy carries no dead ones. It is on the heap even when
    // other's block is in an arena, so it can outlive that arena.
    block_ = Block::Make(other.size(), other.LiveBytes(), nullptr);
    PackFrom(*other.block_.get());
}

XmlAttributeList& XmlAttributeList::operator=(const XmlAttributeList& other)
{
    if (this != &other) {
        // The copy is made first: if it throws, this list is unchanged. After the swap, copy's
        // destructor releases the old block.
        XmlAttributeList copy(other);
        std::swap(block_, copy.block_);
    }
    return *this;
}

// The block moves as it is, so a list taking over an arena's block depends on that arena as the
// source did.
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
    Block::Release(block_);
}

void XmlAttributeList::Assign(const XmlAttributeText* from, std::size_t count, std::string_view tag,
                              std::string_view decoded, XmlArena* arena)
{
    // The old block goes before anything is copied, so neither tag, decoded nor the texts in from
    // may lie in it.
    Clear();
    if (count == 0)
        return;
    // A text within tag or decoded is no longer than they are.
    const std::size_t bytes = std::size_t{SizeOf(tag)} + SizeOf(decoded);
    const BlockRef made = Block::Make(count, bytes, arena);
    Block* block = made.get();
    char* copy = block->Bytes();
    std::memcpy(copy, tag.data(), tag.size());
    if (!decoded.empty())
        std::memcpy(copy + tag.size(), decoded.data(), decoded.size());
    // Where a text lies in the copy: tag first, decoded after it.
    const auto tagStart = reinterpret_cast<std::uintptr_t>(tag.data());
    const auto decodedStart = reinterpret_cast<std::uintptr_t>(decoded.data());
    // With tag of 40 bytes at address 1000 and decoded at 5000, a text at 1005 maps to copy + 5.
    // One at 5003 is 4003 past tagStart, more than 40, so it maps to copy + 40 + 3. A text below
    // tagStart wraps to a huge offset and so counts as decoded too.
    const auto kept = [=](std::string_view text) {
        const auto at = reinterpret_cast<std::uintptr_t>(text.data());
        return copy + (at - tagStart <= tag.size() ? at - tagStart : tag.size() + (at - decodedStart));
    };
    XmlAttributeView* views = block->Views();
    for (std::size_t i = 0; i < count; ++i) {
        views[i].name_ = kept(from[i].name);
        views[i].value_ = kept(from[i].value);
        views[i].nameSize_ = static_cast<std::uint32_t>(from[i].name.size());
        views[i].valueSize_ = static_cast<std::uint32_t>(from[i].value.size());
    }
    block->count = static_cast<std::uint32_t>(count);
    // The block is now full, so the next Append has to move the list to a heap block.
    block->used = bytes;
    block_ = made;
}

void XmlAttributeList::LeaveArena()
{
    if (!block_.InArena())
        return;
    // The new size is worked out from the old block before the exchange. The old block needs no
    // release, being the arena's.
    const BlockRef old = std::exchange(block_, Block::Make(size(), LiveBytes(), nullptr));
    PackFrom(*old.get());
}

std::size_t XmlAttributeList::LiveBytes() const
{
    std::size_t live = 0;
    for (const XmlAttributeView& attribute : *this)
        live += BytesOf(attribute);
    return live;
}

void XmlAttributeList::PackFrom(Block& from)
{
    for (std::uint32_t i = 0; i < from.count; ++i)
        Pack(from.Views()[i].GetName(), from.Views()[i].GetValue());
}

// Checks no limits: block_ must already have a free view and room for both texts with their zeros,
// as Make with LiveBytes or MakeRoom provides.
void XmlAttributeList::Pack(std::string_view name, std::string_view value)
{
    XmlAttributeView& packed = block_->Views()[block_->count++];
    packed.nameSize_ = static_cast<std::uint32_t>(name.size());
    packed.valueSize_ = static_cast<std::uint32_t>(value.size());
    packed.name_ = Store(name);
    packed.value_ = Store(value);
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

// bytes must include the zero after each name and value. The block gets no spare space beyond what
// is asked for.
void XmlAttributeList::Reserve(std::size_t count, std::size_t bytes)
{
    MakeRoom(count, bytes, true);
}

void XmlAttributeList::MakeRoom(std::size_t attributes, std::size_t bytes, bool exact)
{
    // used includes dead bytes, so a block can fail this test although its live texts would fit.
    if (block_ != nullptr && block_->count + attributes <= block_->capacity && block_->used + bytes <= block_->room)
        return;
    const std::size_t live = LiveBytes();
    const std::size_t count = size();
    std::size_t capacity = block_ == nullptr ? 0 : block_->capacity;
    std::size_t room = block_ == nullptr ? 0 : block_->room;
    // Adding 1 to a full block of 10 gives 11 when exact, otherwise at least 20, so repeated
    // appends seldom repack.
    if (count + attributes > capacity)
        capacity = exact ? count + attributes : std::max({count + attributes, 2 * capacity, kFirstCapacity});
    // With room 100, used 95 and live 60, a request for 10 fails the test above, yet 70 fits: the
    // room stays 100 and repacking alone frees the space.
    if (live + bytes > room)
        room = exact ? live + bytes : std::max({live + bytes, 2 * room, kFirstRoom});
    // The old block must live until PackFrom has copied its texts. The new one is on the heap, so
    // a list that grows leaves its arena.
    const BlockRef old = std::exchange(block_, Block::Make(capacity, room, nullptr));
    if (old != nullptr)
        PackFrom(*old.get());
    Block::Release(old);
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
    const auto* start = reinterpret_cast<const char*>(block_.get());
    // The text may belong to another object, and only std::less, not a plain <, gives unrelated
    // pointers a defined order.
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

// Does not look for an equal name; a caller that needs names to stay unique searches first, as Set
// does.
XmlAttributeView& XmlAttributeList::Append(std::string_view name, std::string_view value)
{
    // A text taken from this very list would move while room is made for it.
    if (Holds(name) || Holds(value))
        return Append(std::string(name), std::string(value));
    MakeRoom(1, std::size_t{SizeOf(name)} + SizeOf(value) + 2, false);
    Pack(name, value);
    return block_->Views()[block_->count - 1];
}

// attribute must be an element of this list. A value longer than the present one may move the
// block, leaving the reference dangling.
void XmlAttributeList::SetValue(XmlAttributeView& attribute, std::string_view value)
{
    if (Holds(value)) {
        SetValue(attribute, std::string(value));
        return;
    }
    const std::uint32_t size = SizeOf(value);
    if (size <= attribute.valueSize_) {
        // Its own bytes in this block: the old value's place takes the new one, and not
        // a byte after it (the next text may follow with no zero between).
        if (size != 0)
            std::memcpy(const_cast<char*>(attribute.value_), value.data(), size);
        // The former length is forgotten: after "enabled" shrinks to "on", "off" is longer than 2
        // and is stored anew.
        attribute.valueSize_ = size;
        return;
    }
    // The index outlives a change of block, which the reference does not.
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
    // Takes out every attribute of that name, where Find stops at the first. Only views move; the
    // removed texts stay as dead bytes until the next repacking.
    XmlAttributeView* kept = std::remove_if(
        begin(), end(), [&](const XmlAttributeView& attribute) { return EqualNoCase(attribute.GetName(), name); });
    block_->count = static_cast<std::uint32_t>(kept - begin());
}

XmlAttributeList::iterator XmlAttributeList::Erase(const_iterator position)
{
    // position must point at an attribute, not at end(). Later views move down one place, so the
    // result is the attribute that followed, or end() after the last.
    const auto index = static_cast<std::size_t>(position - begin());
    std::copy(begin() + index + 1, end(), begin() + index);
    --block_->count;
    return begin() + index;
}

void XmlAttributeList::Clear() noexcept
{
    Block::Release(block_);
    // Without this the destructor would release the same block again.
    block_ = nullptr;
}
