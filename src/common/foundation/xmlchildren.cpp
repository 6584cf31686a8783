/*
 * Keeps an element's children in storage managed by hand: places below size_ hold constructed
 * elements, those from size_ up to capacity_ are bare memory. Elements change place through
 * XmlObject::Relocate, which constructs them at the target and relinks their own children. A block
 * belongs either to the heap, and is freed here, or to an arena, which keeps the memory and reads
 * a count of live elements beside it when it sweeps. That count has to follow size_, or the sweep
 * would destroy too many elements or too few.
 */
#include "common/foundation/xmlchildren.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "common/foundation/xmlarena.h"
#include "common/foundation/xmlobject.h"

namespace {

XmlObject* Allocate(std::size_t count)
{
    // Memory from the aligned form of new has to go back through the aligned delete in Free.
    return static_cast<XmlObject*>(::operator new (count * sizeof(XmlObject), std::align_val_t{alignof(XmlObject)}));
}

void Free(XmlObject* block) noexcept
{
    ::operator delete (block, std::align_val_t{alignof(XmlObject)});
}

}  // namespace

static_assert(alignof(XmlObject) <= XmlArena::kAlignment);

XmlChildren::XmlChildren(XmlChildren&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)), capacity_(other.capacity_),
      inArena_(other.inArena_)
{
    // Bit-fields cannot bind to the reference std::exchange takes, so these two are reset by hand.
    // The children stay at their addresses, but their parent links still name the old owner until
    // the caller relinks them.
    other.capacity_ = 0;
    other.inArena_ = 0;
}

XmlChildren& XmlChildren::operator=(XmlChildren&& other) noexcept
{
    if (this != &other) {
        clear();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = other.capacity_;
        inArena_ = other.inArena_;
        other.capacity_ = 0;
        other.inArena_ = 0;
    }
    return *this;
}

XmlChildren::~XmlChildren()
{
    // An empty list may still own a block it reserved, so the block is tested and not the size.
    if (data_ != nullptr)
        clear();
}

void XmlChildren::reserve(std::size_t count)
{
    if (count > capacity_)
        Grow(count);
}

void XmlChildren::Grow(std::size_t count)
{
    MoveTo(count, nullptr);
}

void XmlChildren::MoveTo(std::size_t count, XmlArena* arena)
{
    // capacity_ has 31 bits, so INT32_MAX is the largest count it can hold.
    if (count > INT32_MAX)
        throw std::length_error("XmlObject: too many children");
    auto* block =
        static_cast<XmlObject*>(arena != nullptr ? arena->AllocateCounted(count * sizeof(XmlObject)) : Allocate(count));
    for (std::uint32_t i = 0; i < size_; ++i)
        XmlObject::Relocate(data_[i], block + i);
    // Release reads data_ and inArena_ of the old block, so it comes before they are overwritten;
    // SetSize comes last to write the count into the new block.
    Release();
    data_ = block;
    capacity_ = static_cast<std::uint32_t>(count);
    inArena_ = arena != nullptr;
    SetSize(size_);
}

void XmlChildren::Release() noexcept
{
    if (data_ == nullptr)
        return;
    // With a count of zero the arena's sweep passes over this block, whose elements are already
    // gone.
    if (inArena_)
        XmlArena::CountOf(data_) = 0;
    else
        Free(data_);
}

void XmlChildren::SetSize(std::size_t size) noexcept
{
    size_ = static_cast<std::uint32_t>(size);
    if (inArena_)
        XmlArena::CountOf(data_) = size_;
}

void XmlChildren::Forget() noexcept
{
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    inArena_ = 0;
}

void XmlChildren::Append(XmlChildren& from, std::size_t first, XmlObject& owner, XmlArena* arena)
{
    // first must not exceed from's size, or the unsigned difference wraps. With 5 elements and
    // first 3, 2 are moved: a list without a block gets exactly 2 places, while one holding 3 of 4
    // places grows to max(5, 8) = 8.
    const std::size_t count = from.size_ - first;
    if (count == 0)
        return;
    // A list that had children (an element parsed into again) grows on the heap as
    // adding does, so parsing into it time after time neither copies nor leaves in the
    // arena more than a constant factor of what it holds.
    if (size_ + count > capacity_)
        MoveTo(size_ == 0 ? count : std::max<std::size_t>(size_ + count, 2 * std::size_t{capacity_}),
               size_ == 0 ? arena : nullptr);
    // What a relocation leaves behind holds nothing (an empty name, no parts), so the
    // stage's places are given up without destroying them.
    XmlObject* to = end();
    for (std::size_t i = first; i < from.size_; ++i, ++to) {
        XmlObject::Relocate(from.data_[i], to, false);
        to->parent_ = &owner;
    }
    SetSize(size_ + count);
    from.SetSize(first);
}

void XmlChildren::LeaveArena()
{
    if (inArena_)
        MoveTo(size_, nullptr);
}

XmlObject& XmlChildren::emplace_back()
{
    // Doubling from a minimum of four: capacities run 0, 4, 8, 16.
    if (size_ == capacity_)
        Grow(std::max<std::size_t>(4, 2 * static_cast<std::size_t>(capacity_)));
    XmlObject* child = new (data_ + size_) XmlObject();
    SetSize(size_ + 1);
    return *child;
}

XmlObject* XmlChildren::insert(const XmlObject* position, XmlObject& element)
{
    // Taken before growing, which moves the block and leaves position dangling.
    const auto index = static_cast<std::size_t>(position - data_);
    if (size_ == capacity_)
        Grow(std::max<std::size_t>(4, 2 * static_cast<std::size_t>(capacity_)));
    // From the back, so each element goes into a place just vacated: inserting at index 1 of 3
    // moves 2 to 3, then 1 to 2. The new child's parent link and depth are the caller's to set.
    for (std::size_t i = size_; i > index; --i)
        XmlObject::Relocate(data_[i - 1], data_ + i);
    XmlObject::Relocate(element, data_ + index, false);
    SetSize(size_ + 1);
    return data_ + index;
}

XmlObject* XmlChildren::erase(XmlObject* position)
{
    const auto index = static_cast<std::size_t>(position - data_);
    position->XmlObject::~XmlObject();
    for (std::size_t i = index + 1; i < size_; ++i)
        XmlObject::Relocate(data_[i], data_ + i - 1);
    SetSize(size_ - 1);
    return data_ + index;
}

void XmlChildren::remove_if(const std::function<bool(const XmlObject&)>& remove)
{
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < size_; ++i) {
        // Until something is removed kept equals i and elements stay put. Of A, B, C with B
        // removed, C at i = 2 goes to place 1.
        if (remove(data_[i]))
            data_[i].XmlObject::~XmlObject();
        else if (kept++ != i)
            XmlObject::Relocate(data_[i], data_ + kept - 1);
    }
    SetSize(kept);
}

void XmlChildren::pop_back()
{
    // The list must not be empty, since size_ - 1 would wrap.
    data_[size_ - 1].XmlObject::~XmlObject();
    SetSize(size_ - 1);
}

void XmlChildren::clear() noexcept
{
    for (std::uint32_t i = 0; i < size_; ++i)
        data_[i].XmlObject::~XmlObject();
    Release();
    Forget();
}
