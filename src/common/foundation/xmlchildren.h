#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

class XmlArena;
class XmlObject;

// The children of one element, side by side in one block in document order: a tree
// costs one allocation per element that has children, not one per element. Growing,
// inserting and erasing move children; a moved child keeps its place in the tree (its
// parent link and depth) and its own children are relinked to its new address.
// Iterators and links into the children stay valid until the children change.
// (Members that need the element's size are defined inline after XmlObject.)
class XmlChildren {
public:
    XmlChildren() = default;
    XmlChildren(const XmlChildren&) = delete;
    XmlChildren& operator=(const XmlChildren&) = delete;
    XmlChildren(XmlChildren&& other) noexcept;
    // Only into an empty list.
    XmlChildren& operator=(XmlChildren&& other) noexcept;
    ~XmlChildren();

    XmlObject* begin() { return data_; }
    XmlObject* end();
    const XmlObject* begin() const { return data_; }
    const XmlObject* end() const;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    XmlObject& back();

    // Room for count children in all, so that adding up to that many moves nothing.
    void reserve(std::size_t count);
    std::size_t capacity() const { return capacity_; }
    // An empty element appended.
    XmlObject& emplace_back();
    // element's content taken over into a new child before position; element is left
    // empty. element must not lie in this list.
    XmlObject* insert(const XmlObject* position, XmlObject& element);
    XmlObject* erase(XmlObject* position);
    // Erases every child for which remove(child) is true, keeping the order of the rest.
    void remove_if(const std::function<bool(const XmlObject&)>& remove);
    void pop_back();
    // Destroys every child and frees the block.
    void clear() noexcept;

    // The children of from from index first on moved to the end of this list; from
    // keeps the ones before first. Their parent links name owner. An empty list gets
    // one block of exactly their number, from arena when one is given.
    void Append(XmlChildren& from, std::size_t first, XmlObject& owner, XmlArena* arena);
    // The children moved to a block of the heap's when their block lies in an arena.
    void LeaveArena();
    bool InArena() const { return inArena_; }
    // Gives up a block of an arena's without destroying the children in it: they are
    // destroyed where they lie by the arena's sweep (the block keeps its count of them).
    void AbandonToArena() noexcept { Forget(); }

private:
    void Grow(std::size_t count);
    // A new block of count places (from arena when one is given) holding the children.
    void MoveTo(std::size_t count, XmlArena* arena);
    void Release() noexcept;
    void Forget() noexcept;  // empty, the block neither freed nor destroyed
    // A block of an arena's keeps the number of its children alive for the sweep.
    void SetSize(std::size_t size) noexcept;

    XmlObject* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ : 31 = 0;
    std::uint32_t inArena_ : 1 = 0;  // the block is an arena's: never freed here
};
