/*
 * The element of an XML tree whose children lie by value in their parent's block, so an element's
 * address changes when its list moves. Assignment and insertion first turn the source into a
 * separate root, then take over its parts and repair parent links, depths and block ownership.
 * Text, declaration, instructions and the arena sit behind rare_, which stays null until one of
 * them is needed. A root may own an arena holding blocks of its whole tree; a subtree put under a
 * parent moves its blocks to the heap and loses its declaration.
 */
#include "common/foundation/xmlobject.h"

#include <cstdio>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>

#include "common/foundation/textutil.h"
#include "common/foundation/xmlchars.h"
#include "common/foundation/xmltree.h"

namespace {

// Octal and hexadecimal show the bits of a negative value, so -1 in base 16 gives ffffffff; a base
// other than 8 or 16 gives signed decimal. The longest result, 11 characters, fits the buffer.
std::string FormatInteger(int value, int base)
{
    char buffer[16];
    const auto bits = static_cast<unsigned>(value);
    if (base == 8)
        std::snprintf(buffer, sizeof buffer, "%o", bits);
    else if (base == 16)
        std::snprintf(buffer, sizeof buffer, "%x", bits);
    else
        std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

}  // namespace

XmlObject::XmlObject() = default;

XmlObject::XmlObject(const XmlObject& other) : Persistent(other)
{
    CopyOwnFields(other);
    CopyChildrenFrom(other);
}

XmlObject::XmlObject(XmlObject&& other) : Persistent(other)
{
    // A child's blocks may lie in the arena of its old root and would die with it, so they are
    // moved to the heap. A root needs no such step, because its arena comes along in rare_.
    const bool fromArenaTree = other.parent_ != nullptr && other.InArenaTree();
    TakeFrom(other);
    if (fromArenaTree)
        LeaveArena();
    // The subtree was numbered from other's old depth; when that was 0 the numbers already fit and
    // the walk is saved.
    if (other.depth_ != 0)
        SetDepth(0);
}

XmlObject& XmlObject::operator=(const XmlObject& other)
{
    if (this == &other)
        return *this;
    // Copied before anything is cleared, because other may lie below this element.
    XmlObject copy(other);
    ReplaceWith(copy);
    return *this;
}

XmlObject& XmlObject::operator=(XmlObject&& other)
{
    if (this == &other)
        return *this;
    // Taking an ancestor's content would take this element with it, so it is copied instead; the
    // cast selects the copying assignment.
    if (xmltree::IsAncestor(other, *this))
        return *this = static_cast<const XmlObject&>(other);
    // Moved out first, since other may be a descendant that ReplaceWith's Clear destroys.
    XmlObject taken(std::move(other));
    ReplaceWith(taken);
    return *this;
}

// Takes over the content of a root, keeping this element's place in its tree.
void XmlObject::ReplaceWith(XmlObject& root)
{
    Clear();
    TakeFrom(root);
    // The content arrives numbered from depth 0 and is renumbered for this element's place.
    if (depth_ != 0)
        SetDepth(depth_);
    // A root keeps the arena and declaration that came with rare_. Below a parent the arena goes
    // first, because DropDeclaration cannot free rare_ while it holds one.
    if (parent_ != nullptr) {
        if (HoldsArena())
            LeaveArena();
        DropDeclaration();
    }
}

XmlObject::~XmlObject()
{
    // Done in the body, while rare_ and the arena in it still exist for the sweep.
    if (!children_.empty())
        DestroyChildren();
}

void XmlObject::CopyOwnFields(const XmlObject& other)
{
    name_ = other.name_;
    attributes_ = other.attributes_;
    rare_.reset();
    // The arena is not copied, as it holds the blocks of other's tree; a rare_ with nothing else
    // in it is not reproduced.
    if (other.rare_ &&
        !(other.rare_->text.empty() && other.rare_->declaration.empty() && other.rare_->instructions.empty())) {
        rare_ = std::make_unique<RareParts>();
        rare_->text = other.rare_->text;
        rare_->declaration = other.rare_->declaration;
        rare_->instructions = other.rare_->instructions;
    }
}

void XmlObject::CopyChildrenFrom(const XmlObject& other)
{
    if (other.children_.empty())
        return;
    // Each target list gets its room first, so the copies listed as pending stay put.
    std::vector<std::pair<const XmlObject*, XmlObject*>> pending{{&other, this}};
    // An explicit stack keeps deep trees off the call stack. The last child's subtree is copied
    // first, but each list is filled in one go, so document order holds.
    while (!pending.empty()) {
        const auto [source, target] = pending.back();
        pending.pop_back();
        target->children_.reserve(source->children_.size());
        for (const XmlObject& child : source->children_) {
            XmlObject& copy = target->children_.emplace_back();
            copy.CopyOwnFields(child);
            copy.parent_ = target;
            copy.depth_ = target->depth_ + 1;
            pending.emplace_back(&child, &copy);
        }
    }
}

// Moves everything but parent link and depth; children must be empty here. Only the
// direct children need relinking: the nodes below them stay where they are.
void XmlObject::TakeFrom(XmlObject& other)
{
    // Exchanged rather than just moved, because a moved-from string has no guaranteed value and
    // other must end up empty.
    name_ = std::exchange(other.name_, {});
    attributes_ = std::exchange(other.attributes_, {});
    rare_ = std::move(other.rare_);
    children_ = std::move(other.children_);
    for (XmlObject& child : children_)
        child.parent_ = this;
}

// Unlike the move constructor this keeps parent link and depth, because the element stays in its
// place in the tree and only its address changes. Its children must then name the new address.
XmlObject::XmlObject(RelocationTag, XmlObject& from) noexcept
    : Persistent(from), name_(std::move(from.name_)), parent_(from.parent_), depth_(from.depth_),
      rare_(std::move(from.rare_)), attributes_(std::move(from.attributes_)), children_(std::move(from.children_))
{
    for (XmlObject& child : children_)
        child.parent_ = this;
}

void XmlObject::Relocate(XmlObject& from, XmlObject* to, bool destroySource) noexcept
{
    // to must be bare memory. Without destroySource, from remains a constructed but emptied
    // object, which insertion needs because the caller still owns it.
    new (to) XmlObject(RelocationTag{}, from);
    if (destroySource)
        from.XmlObject::~XmlObject();
}

void XmlObject::DestroyChildren() noexcept
{
    // Below an arena's root the plain walk is used: clearing a list there sets its block's count
    // to zero, so the root's later sweep does not destroy those elements again.
    if (HoldsArena())
        SweepArena();
    else
        WalkDestroying(false);
}

// Destroys the subtree without recursion and without a stack: it goes down to an
// element whose children are all leaves, frees their block, and goes back up by the
// parent link, resuming after the element it came from. One free per element that has
// children. With sweeping, children in an arena's block count as none: the sweep
// destroys them where they lie.
void XmlObject::WalkDestroying(bool sweeping) noexcept
{
    // Not a pure test: when sweeping it also detaches an arena block, leaving the element without
    // children.
    const auto leaf = [sweeping](XmlObject& element) {
        if (sweeping && element.children_.InArena())
            element.children_.AbandonToArena();
        return element.children_.empty();
    };
    if (leaf(*this))
        return;
    // For a root with children a (holding x) and b: the walk enters a, finds x a leaf, clears a's
    // block, resumes at b, and finally clears the root's block.
    XmlObject* node = this;
    XmlObject* resume = children_.begin();
    for (;;) {
        XmlObject* child = resume;
        while (child != node->children_.end() && leaf(*child))
            ++child;
        if (child != node->children_.end()) {
            // Written anew on the way down, so the climb back follows the path actually taken.
            child->parent_ = node;
            node = child;
            resume = child->children_.begin();
            // The walk reads every child of the block it enters: asking for the whole
            // block at once overlaps what would be one memory wait after another.
            for (const char* line = reinterpret_cast<const char*>(resume);
                 line < reinterpret_cast<const char*>(node->children_.end()); line += 64)
                __builtin_prefetch(line);
            continue;
        }
        // Every child here has an empty list by now, so their destructors do not recurse.
        node->children_.clear();
        if (node == this)
            return;
        // Siblings are adjacent, so the next one is node + 1; it must be taken before node becomes
        // its parent.
        resume = node + 1;
        node = node->parent_;
    }
}

// Every element of a tree that holds an arena lies in one of the arena's blocks or in
// a heap block below one; visiting the blocks where they lie, one after another, costs
// far less than walking the tree, whose blocks lie in the order their elements ended.
void XmlObject::SweepArena() noexcept
{
    // Frees the heap blocks reachable from this element and detaches the arena's blocks, which the
    // loop below then visits.
    WalkDestroying(true);
    rare_->arena->ForEachCounted([](void* block, std::uint32_t& count) {
        auto* elements = static_cast<XmlObject*>(block);
        for (std::uint32_t i = 0; i < count; ++i) {
            // Heap blocks below the element are freed first, so its destructor finds no children.
            // The count is zeroed afterwards because the arena may outlive this sweep.
            elements[i].WalkDestroying(true);
            elements[i].XmlObject::~XmlObject();
        }
        count = 0;
    });
}

void XmlObject::SetXml(const std::string& text)
{
    Clear();
    // Clear leaves parent link and depth alone. Below a parent the depth must stay, as parsed
    // children are numbered from it.
    if (parent_ == nullptr)
        depth_ = 0;
    Parse(text.c_str());
    if (parent_ != nullptr)
        DropDeclaration();
}

void XmlObject::Clear()
{
    // Blocks of children and attributes may lie in the arena that rare_ owns, so rare_ goes last.
    DestroyChildren();
    attributes_.Clear();
    name_.clear();
    rare_.reset();
}

XmlArena* XmlObject::ParseArena()
{
    // Only a root gets an arena; null tells the caller to use the heap. A root parsed into again
    // reuses the arena it has.
    if (parent_ != nullptr)
        return nullptr;
    RareParts& rare = EditRare();
    if (!rare.arena)
        rare.arena = std::make_unique<XmlArena>();
    return rare.arena.get();
}

bool XmlObject::InArenaTree() const
{
    const XmlObject* root = this;
    while (root->parent_ != nullptr)
        root = root->parent_;
    return root->HoldsArena();
}

void XmlObject::LeaveArena()
{
    // This element's own list moves before the walk, because the move changes the addresses of the
    // children to be visited.
    attributes_.LeaveArena();
    children_.LeaveArena();
    xmltree::ForEachChild(*this, [](XmlObject&, XmlObject& child) {
        child.attributes_.LeaveArena();
        child.children_.LeaveArena();
    });
    // Only now does no block of the subtree lie in the arena, so it can be released.
    if (HoldsArena())
        rare_->arena.reset();
}

bool XmlObject::IsEmpty() const
{
    // A declaration alone does not count as content.
    return name_.empty() && GetText().empty() && attributes_.empty() && Instructions().empty() && children_.empty();
}

int XmlObject::CompareName(const std::string& name) const
{
    return CompareNoCase(name_, name);
}

void XmlObject::SetTextValue(int value, int base)
{
    SetText(FormatInteger(value, base));
}

void XmlObject::SetTextValue(double value)
{
    char buffer[64];
    // %g keeps six significant digits: 1234567 becomes 1.23457e+06.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    SetText(buffer);
}

void XmlObject::AppendText(const std::string& s, int mode)
{
    // Mode 1 appends and mode 0 prepends; other modes change nothing.
    if (mode == 1)
        EditText() += s;
    else if (mode == 0)
        EditText().insert(0, s);
}

XmlAttributeView& XmlObject::SetAttribute(const std::string& name, const char* value)
{
    // A null value is stored as an empty one. The value ends before its first byte that is no XML
    // character, so "ab", 0x01, "c" is stored as "ab".
    return attributes_.Set(name, CutAtNonXmlChar(value == nullptr ? "" : value));
}

XmlAttributeView& XmlObject::SetAttribute(const std::string& name, const std::string& value)
{
    return attributes_.Set(name, CutAtNonXmlChar(value));
}

XmlAttributeView& XmlObject::SetAttribute(const std::string& name, int value, int base)
{
    return SetAttribute(name, FormatInteger(value, base));
}

std::string XmlObject::GetAttribute(const std::string& name, const std::string& defaultValue) const
{
    const XmlAttributeView* attribute = FindAttribute(name);
    return attribute != nullptr ? std::string(attribute->GetValue()) : defaultValue;
}

XmlAttributeView* XmlObject::FindAttribute(const std::string& name)
{
    return attributes_.Find(name);
}

const XmlAttributeView* XmlObject::FindAttribute(const std::string& name) const
{
    return attributes_.Find(name);
}

int XmlObject::CompareAttribute(const std::string& name, const std::string& s) const
{
    const XmlAttributeView* attribute = FindAttribute(name);
    // A missing attribute gives -1, the same sign as a value that sorts before s.
    return attribute != nullptr ? CompareNoCase(std::string(attribute->GetValue()), s) : -1;
}

void XmlObject::RemoveAttribute(const std::string& name)
{
    attributes_.Remove(name);
}

XmlObject::AttributeIterator XmlObject::EraseAttribute(AttributeIterator position)
{
    return attributes_.Erase(position);
}

void XmlObject::ClearAttributes()
{
    attributes_.Clear();
}

void XmlObject::ReserveAttributes(std::size_t count)
{
    // Names and values of a typical builder's attributes, a word or a number each.
    constexpr std::size_t kTypicalBytes = 16;
    // count is a total: with 3 attributes present and 10 asked for, room is made for 7 more and
    // 112 bytes.
    if (count > attributes_.size())
        attributes_.Reserve(count - attributes_.size(), (count - attributes_.size()) * kTypicalBytes);
}

XmlAttributeView& XmlObject::SetDeclarationAttribute(const std::string& name, const std::string& value)
{
    // Unlike SetAttribute, this stores the value without cutting it at a non-XML byte.
    return EditDeclaration().Set(name, value);
}

XmlAttributeView* XmlObject::FindDeclarationAttribute(const std::string& name)
{
    return rare_ ? rare_->declaration.Find(name) : nullptr;
}

const XmlAttributeView* XmlObject::FindDeclarationAttribute(const std::string& name) const
{
    return rare_ ? rare_->declaration.Find(name) : nullptr;
}

std::string XmlObject::GetDeclarationAttribute(const std::string& name, const std::string& defaultValue) const
{
    const XmlAttributeView* attribute = FindDeclarationAttribute(name);
    return attribute != nullptr ? std::string(attribute->GetValue()) : defaultValue;
}

void XmlObject::RemoveDeclarationAttribute(const std::string& name)
{
    if (rare_)
        rare_->declaration.Remove(name);
}

void XmlObject::AddProcessingInstruction(const std::string& instruction)
{
    EditInstructions().push_back(instruction);
}

XmlObject::ChildIterator XmlObject::AddChild(const XmlObject& child)
{
    return InsertChild(children_.end(), child);
}

XmlObject::ChildIterator XmlObject::AddChild(XmlObject&& child)
{
    return InsertChild(children_.end(), std::move(child));
}

// The child is made a root of its own first: it may lie in this very list, which the
// insertion moves.
XmlObject::ChildIterator XmlObject::InsertChild(ConstChildIterator position, const XmlObject& child)
{
    XmlObject copy(child);
    const auto inserted = children_.insert(position, copy);
    AdoptChild(*inserted);
    return inserted;
}

XmlObject::ChildIterator XmlObject::InsertChild(ConstChildIterator position, XmlObject&& child)
{
    // An element cannot take over its own ancestor: that would own itself.
    if (xmltree::IsAncestor(child, *this))
        return InsertChild(position, static_cast<const XmlObject&>(child));
    // If child lies in another element's list, it stays there as an emptied element; it is not
    // erased.
    XmlObject taken(std::move(child));
    const auto inserted = children_.insert(position, taken);
    AdoptChild(*inserted);
    return inserted;
}

// Links a new child and numbers its subtree; nothing outside it changes.
void XmlObject::AdoptChild(XmlObject& child)
{
    child.parent_ = this;
    // The arena is left before DropDeclaration, which keeps rare_ as long as it holds one.
    if (child.HoldsArena())
        child.LeaveArena();
    child.DropDeclaration();
    child.SetDepth(depth_ + 1);
    child.FixParents();
}

XmlObject::ChildIterator XmlObject::AddChildren(const std::vector<XmlObject>& children)
{
    // One growth at most for the whole batch. The result is the last child, even when nothing was
    // added, or the end of an empty list.
    children_.reserve(children_.size() + children.size());
    for (const XmlObject& child : children)
        AddChild(child);
    return children_.empty() ? children_.end() : std::prev(children_.end());
}

XmlObject::ChildIterator XmlObject::EraseChild(ChildIterator position)
{
    return children_.erase(position);
}

void XmlObject::RemoveChildren(const std::string& name)
{
    children_.remove_if([&](const XmlObject& child) { return child.CompareName(name) == 0; });
}

void XmlObject::ClearChildren()
{
    DestroyChildren();
}

XmlObject::XmlObjectList XmlObject::ChildrenNamed(const std::string& name)
{
    // Direct children only. The pointers go stale as soon as this list changes.
    XmlObjectList found;
    for (XmlObject& child : children_) {
        if (child.CompareName(name) == 0)
            found.push_back(&child);
    }
    return found;
}

XmlObject::ConstXmlObjectList XmlObject::ChildrenNamed(const std::string& name) const
{
    // The other overload modifies nothing, so it can serve a const element; the copy makes the
    // pointers const again.
    const XmlObjectList found = const_cast<XmlObject*>(this)->ChildrenNamed(name);
    return {found.begin(), found.end()};
}

void XmlObject::SetDepth(int depth)
{
    depth_ = depth;
    // Each depth derives from its container's, so containers must be numbered before their
    // children: depth 2 here gives 3, then 4.
    xmltree::ForEachChild(*this, [](XmlObject& container, XmlObject& child) { child.depth_ = container.depth_ + 1; });
}

void XmlObject::FixParents()
{
    xmltree::ForEachChild(*this, [](XmlObject& container, XmlObject& child) {
        child.parent_ = &container;
        child.DropDeclaration();
    });
}

const std::string& XmlObject::GetText() const
{
    // A static empty string lets a reference be returned without creating rare_.
    static const std::string none;
    return rare_ ? rare_->text : none;
}

void XmlObject::SetText(const std::string& text)
{
    // Setting empty text on an element without rare_ changes nothing, so nothing is allocated.
    if (rare_ || !text.empty())
        EditText() = text;
}

XmlObject::RareParts& XmlObject::EditRare()
{
    if (!rare_)
        rare_ = std::make_unique<RareParts>();
    return *rare_;
}

const XmlObject::AttributeList& XmlObject::Declaration() const
{
    static const AttributeList none;
    return rare_ ? rare_->declaration : none;
}

XmlObject::AttributeList& XmlObject::EditDeclaration()
{
    return EditRare().declaration;
}

const std::vector<std::string>& XmlObject::Instructions() const
{
    static const std::vector<std::string> none;
    return rare_ ? rare_->instructions : none;
}

std::vector<std::string>& XmlObject::EditInstructions()
{
    return EditRare().instructions;
}

void XmlObject::DropDeclaration() noexcept
{
    if (!rare_)
        return;
    // rare_ is freed when only the declaration was in it. An arena prevents that, since blocks of
    // the tree may lie in it.
    if (rare_->instructions.empty() && rare_->text.empty() && !rare_->arena)
        rare_.reset();
    else
        rare_->declaration.Clear();
}

bool XmlObject::operator==(const XmlObject& other) const
{
    // Equality and order look at names alone, ignoring case, so elements with different content
    // can compare equal.
    return CompareNoCase(name_, other.name_) == 0;
}

bool XmlObject::operator<(const XmlObject& other) const
{
    return CompareNoCase(name_, other.name_) < 0;
}
