// Destroying a parsed tree frees what its elements hold outside the tree's arena once
// each, however the tree was changed after the parse. The global allocator is
// replaced here to count the blocks alive, so this is a program of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"

namespace {

// Atomic because new and delete may run on more than one thread. It is constant-initialised, so
// allocations made by static constructors before main are counted from zero too.
std::atomic<long> liveBlocks{0};

// Every replaced new below ends here. The default alignment of 0 selects malloc, which already
// serves alignments up to that of max_align_t. Failure throws before the count is raised, so only
// blocks really handed out are counted.
void* Allocate(std::size_t size, std::size_t alignment = 0)
{
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up: 40
    // bytes at alignment 32 become (40 + 31) / 32 * 32 = 64. malloc(0) may return null, which
    // would be mistaken for exhausted memory, so it is asked for 1 byte.
    void* block = alignment > alignof(std::max_align_t)
                      ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                      : std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        throw std::bad_alloc();
    ++liveBlocks;
    return block;
}

// Deleting null is legal and must not lower the count. free takes blocks from both malloc and
// aligned_alloc, so no record of the origin is needed.
void Free(void* block) noexcept
{
    if (block == nullptr)
        return;
    --liveBlocks;
    std::free(block);
}

}  // namespace

// The forms of new and delete are replaced as a set: a block counted by one of them must come back
// through Free whichever delete the compiler picks, or the count would drift.
void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return Allocate(size, static_cast<std::size_t>(alignment));
}
// This form is noexcept, so a bad_alloc leaving it would end the program; it is turned into the
// null its callers expect.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept
{
    Free(block);
}
void operator delete[](void* block) noexcept
{
    Free(block);
}
// The size is ignored here and in the other sized forms, since blocks are counted and not bytes.
void operator delete(void* block, std::size_t) noexcept
{
    Free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    Free(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    Free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    Free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    Free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    Free(block);
}

namespace {

// Names and texts longer than a string keeps in itself, so each is a block of its own.
const std::string kLong(40, 'n');

// The index is not checked. The reference points into the parent's block of children, so it must
// not be used after a change that moves them.
XmlObject& Child(XmlObject& element, int index)
{
    return element.ChildrenBegin()[index];
}

// Makes an element by calls instead of parsing. Built("b", 2) gives an element b with two
// childless children, each named b followed by 40 n's; the recursion ends there because they are
// built with 0.
XmlObject Built(const std::string& name, int children)
{
    XmlObject element;
    element.SetName(name);
    element.SetText(kLong);
    for (int i = 0; i < children; ++i)
        element.AddChild(Built(name + kLong, 0));
    return element;
}

std::string Document()
{
    // The cases below rely on this shape: root holds first, second and a leaf; first holds two
    // leaves and inner; second holds one leaf. So Child(Child(root, 0), 2) is inner.
    const std::string leaf = "<" + kLong + " a='1'/>";
    return "<root><first>" + leaf + leaf + "<inner>" + leaf + "text</inner></first><second>" + leaf + "</second>" +
           leaf + "</root>";
}

// Blocks of elements over many of the arena's chunks.
std::string LargeDocument()
{
    const std::string leaf = "<" + kLong + "/>";
    std::string text = "<root>";
    for (int i = 0; i < 3000; ++i)
        text += "<e>" + leaf + leaf + "</e>";
    return text + "</root>";
}

}  // namespace

TEST(ParsedTreeDestruction, FreesEveryPartHeldOutsideTheArenaOnce)
{
    struct Case {
        const char* name;
        std::function<void(XmlObject& root)> change;
        // Cases that give no third value use the small document.
        std::string text = Document();
    };
    const std::vector<Case> cases = {
        {"as parsed", [](XmlObject&) {}},
        {"a large document as parsed", [](XmlObject&) {}, LargeDocument()},
        {"a large document's last blocks changed",
         [](XmlObject& root) {
             // The last of the 3000 e elements. It loses its second leaf, and the remaining one
             // gains a built child.
             XmlObject& last = root.ChildrenBegin()[2999];
             last.EraseChild(last.ChildrenBegin() + 1);
             Child(last, 0).AddChild(Built("b", 2));
         },
         LargeDocument()},
        {"names, texts and attributes changed below",
         [](XmlObject& root) {
             XmlObject& inner = Child(Child(root, 0), 2);
             inner.SetName(kLong + "x");
             Child(inner, 0).SetText(kLong);
             // The parsed leaf already has an attribute a, so this replaces a value, while the
             // next call adds a new attribute.
             Child(inner, 0).SetAttribute("a", kLong);
             Child(inner, 0).SetAttribute(kLong, kLong);
         }},
        {"a built subtree added below a parsed element",
         [](XmlObject& root) { Child(Child(root, 0), 2).AddChild(Built("b", 3)); }},
        // The root's own children move to the heap; those below them stay in the arena.
        {"the root's children grown", [](XmlObject& root) { root.AddChild(Built("b", 2)); }},
        {"the last child erased, then one put in its room",
         [](XmlObject& root) {
             XmlObject& first = Child(root, 0);
             first.EraseChild(first.ChildrenBegin() + 2);
             // The new element goes in front, so the two remaining leaves shift towards the room
             // inner left.
             first.InsertChild(first.ChildrenBegin(), Built("b", 1));
         }},
        {"the last children removed by name, and popped",
         [](XmlObject& root) {
             // Takes the leaf directly below root. The next line then erases the only child of
             // second, leaving it empty.
             root.RemoveChildren(kLong);
             Child(root, 1).EraseChild(Child(root, 1).ChildrenBegin());
         }},
        {"moved out, the moved element kept",
         [](XmlObject& root) {
             XmlObject kept(std::move(Child(root, 0)));
             // The moved element now lives on under second, while the emptied original stays in
             // place as root's first child.
             Child(root, 1).AddChild(std::move(kept));
         }},
        {"an inner element parsed anew", [](XmlObject& root) { Child(root, 1).SetXml(Document()); }},
        {"the children cleared and parsed into again",
         [](XmlObject& root) {
             root.ClearChildren();
             root.Parse(Document().c_str());
         }},
        {"parsed anew", [](XmlObject& root) { root.SetXml(Document()); }},
        {"assigned within the tree",
         [](XmlObject& root) {
             // After this copy second has three children as well, so the next line moves the
             // copy's inner over first.
             Child(root, 1) = Child(root, 0);
             Child(root, 0) = std::move(Child(Child(root, 1), 2));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read after the case table and the trace text exist, so that only what the inner block
        // allocates can make a difference.
        const long before = liveBlocks.load();
        {
            XmlObject root(c.text);
            c.change(root);
            // Shows that a tree was really there; a parse that produced nothing would balance the
            // count as well.
            ASSERT_EQ(root.GetName(), "root");
        }
        // The root is gone by now. A higher count means a block was left behind, a lower one that
        // something was freed too often.
        EXPECT_EQ(liveBlocks.load(), before);
    }
}
