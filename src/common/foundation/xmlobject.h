#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/foundation/persistent.h"
#include "common/foundation/xmlarena.h"
#include "common/foundation/xmlattribute.h"
#include "common/foundation/xmlattributelist.h"
#include "common/foundation/xmlchildren.h"

// The in-memory XML element: name, text, attributes (insertion order, names unique
// ignoring case), declaration attributes (roots only), processing instructions and
// children held by value. Children lie side by side in their container's block, so
// iterators and links to a child stay valid only until its container's children
// change. Every child's parent link names its container and its depth is the
// container's + 1; operations that change children keep that true for what they
// touch. A copy is a root (no parent, depth 0). Copying, writing, parsing and
// destroying walk the tree without recursion, so any depth is safe. A root that is
// parsed into keeps its tree's parts in an arena of its own, and destroying it visits
// the arena's blocks of elements where they lie instead; an element that leaves
// that tree (moved out, or a root with an arena moved in below another element) takes
// its parts out of the arena first, so an arena never outlives or leaks into another
// tree.
class XmlObject : public Persistent {
public:
    using AttributeList = XmlAttributeList;
    using AttributeIterator = AttributeList::iterator;
    using ConstAttributeIterator = AttributeList::const_iterator;
    using ChildIterator = XmlObject*;
    using ConstChildIterator = const XmlObject*;
    using XmlObjectList = std::vector<XmlObject*>;
    using ConstXmlObjectList = std::vector<const XmlObject*>;

    // Kinds of XmlObject::AddProperty / SetKindFlag.
    static constexpr int kPlainProperty = 0;
    static constexpr int kLogicalProperty = 1;     // logical="1"
    static constexpr int kTechDetailProperty = 3;  // techDetail="1"
    static constexpr int kHexDataProperty = 4;     // hexData="1"

    XmlObject();
    XmlObject(const XmlObject& other);
    XmlObject(XmlObject&& other);
    // Parses one element from text; text without an element gives an empty element.
    // Throws std::runtime_error for text that is not accepted.
    explicit XmlObject(const std::string& text);
    // An element inside a tree keeps its own parent link and depth when assigned to;
    // the copied descendants are numbered from that depth.
    XmlObject& operator=(const XmlObject& other);
    XmlObject& operator=(XmlObject&& other);
    ~XmlObject() override;

    // Empties the element and parses text into it. As with assignment, an element inside
    // a tree keeps its parent link and depth (and takes no declaration attributes); a
    // root starts again from depth 0. On a parse error the element keeps what was
    // parsed before it.
    void SetXml(const std::string& text);
    // Empties everything but the parent link and depth.
    void Clear();
    // Declaration attributes are not looked at.
    bool IsEmpty() const;
    // The element as indented text, indented from its own depth.
    std::string ToString() const;

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetText() const;
    void SetText(const std::string& text);
    // CompareNoCase of the name with name.
    int CompareName(const std::string& name) const;
    // base 8: octal, 16: lower-case hex (negatives as 32-bit two's complement), other
    // bases decimal; no prefix.
    void SetTextValue(int value, int base = 10);
    // Six significant digits, as printf's %g.
    void SetTextValue(double value);
    // mode 1 appends s, mode 0 puts it in front, any other mode does nothing.
    void AppendText(const std::string& s, int mode);

    XmlObject* GetParent() { return parent_; }
    const XmlObject* GetParent() const { return parent_; }
    int GetDepth() const { return depth_; }

    // Attributes. A value is cut before its first byte that is not an XML character.
    // An existing attribute of that name (ignoring case) keeps its place and the case
    // of its name; otherwise the attribute is appended.
    // The attribute returned, like every link to one, is valid until this element's
    // attributes change.
    XmlAttributeView& SetAttribute(const std::string& name, const char* value);
    XmlAttributeView& SetAttribute(const std::string& name, const std::string& value);
    XmlAttributeView& SetAttribute(const std::string& name, int value, int base = 10);
    std::string GetAttribute(const std::string& name, const std::string& defaultValue = "") const;
    XmlAttributeView* FindAttribute(const std::string& name);
    const XmlAttributeView* FindAttribute(const std::string& name) const;
    // -1 when there is no such attribute, else CompareNoCase of its value with s.
    int CompareAttribute(const std::string& name, const std::string& s) const;
    void RemoveAttribute(const std::string& name);
    AttributeIterator EraseAttribute(AttributeIterator position);
    void ClearAttributes();
    // Room for count attributes in all, for a builder that knows how many it will set.
    void ReserveAttributes(std::size_t count);
    AttributeIterator AttributesBegin() { return attributes_.begin(); }
    AttributeIterator AttributesEnd() { return attributes_.end(); }
    ConstAttributeIterator AttributesBegin() const { return attributes_.begin(); }
    ConstAttributeIterator AttributesEnd() const { return attributes_.end(); }
    AttributeList GetAttributes() const { return attributes_; }

    // Declaration attributes ("version", "encoding" ...), stored uncut.
    XmlAttributeView& SetDeclarationAttribute(const std::string& name, const std::string& value);
    XmlAttributeView* FindDeclarationAttribute(const std::string& name);
    const XmlAttributeView* FindDeclarationAttribute(const std::string& name) const;
    std::string GetDeclarationAttribute(const std::string& name, const std::string& defaultValue = "") const;
    void RemoveDeclarationAttribute(const std::string& name);
    AttributeList GetDeclarationAttributes() const { return Declaration(); }

    // Processing instructions, each whole from "<?" to "?>", written before the tag.
    const std::vector<std::string>& GetProcessingInstructions() const { return Instructions(); }
    void AddProcessingInstruction(const std::string& instruction);

    // Children in document order; a child reached through these may be changed in
    // place.
    ChildIterator ChildrenBegin() { return children_.begin(); }
    ChildIterator ChildrenEnd() { return children_.end(); }
    ConstChildIterator ChildrenBegin() const { return children_.begin(); }
    ConstChildIterator ChildrenEnd() const { return children_.end(); }
    // Append (or insert before position) a copy of child with its subtree, or take the
    // child over when it is an rvalue. The new child is linked to this element, its
    // subtree numbered from depth + 1 and its declaration attributes (and those of its
    // descendants) dropped.
    ChildIterator AddChild(const XmlObject& child);
    ChildIterator AddChild(XmlObject&& child);
    ChildIterator InsertChild(ConstChildIterator position, const XmlObject& child);
    ChildIterator InsertChild(ConstChildIterator position, XmlObject&& child);
    // Appends copies in order; returns the last child (ChildrenEnd() when none).
    ChildIterator AddChildren(const std::vector<XmlObject>& children);
    ChildIterator EraseChild(ChildIterator position);
    void RemoveChildren(const std::string& name);
    void ClearChildren();
    // Children whose name equals name ignoring case, in document order.
    XmlObjectList ChildrenNamed(const std::string& name);
    ConstXmlObjectList ChildrenNamed(const std::string& name) const;
    // Sets this element's depth and numbers its descendants from it.
    void SetDepth(int depth);
    // Points every descendant at its container and drops descendants' declaration
    // attributes.
    void FixParents();

    // Properties: "property" children with name, caption and value attributes in this
    // order, followed by the kind's flag attribute.
    ChildIterator AddProperty(const std::string& name, const std::string& caption, const std::string& value,
                              int kind = kPlainProperty);
    ChildIterator AddProperty(const std::string& name, const std::string& caption, int value,
                              int kind = kPlainProperty);
    ChildIterator AddProperty(const std::string& name, const std::string& caption, unsigned char value,
                              int kind = kPlainProperty);
    ChildIterator AddProperty(const std::string& name, const std::string& caption, unsigned int value,
                              int kind = kPlainProperty);
    ChildIterator AddProperty(const std::string& name, const std::string& caption, unsigned long value,
                              int kind = kPlainProperty);
    ChildIterator AddProperty(const std::string& name, const std::string& caption, unsigned long long value,
                              int kind = kPlainProperty);
    ChildIterator AddProperty(const std::string& name, const std::string& caption, float value,
                              int kind = kPlainProperty);
    // value formatted by a printf-style pattern (Boost.Format) as an unsigned number;
    // a pattern that does not take exactly one value throws boost::io::format_error.
    ChildIterator AddFormattedProperty(const char* name, const std::string& caption, const char* pattern,
                                       std::uint16_t value, int kind);
    // As above with a "class" attribute between name and caption when cls is not empty.
    ChildIterator AddFormattedProperty(const std::string& name, const std::string& cls, const std::string& caption,
                                       const char* pattern, std::uint16_t value, int kind);
    // 1: logical="1", 3: techDetail="1", 4: hexData="1"; other kinds set nothing.
    void SetKindFlag(int kind);
    // Value of the first property of that name with a non-empty value, else "".
    std::string GetProperty(const std::string& name) const;
    // The values of several properties, each as GetProperty gives it, in one pass over
    // the children; into `values` (one per name), whose room a caller may reuse.
    void GetProperties(const std::vector<std::string>& names, std::vector<std::string>& values) const;

    // Parses one element from pos into this element (adding to what it holds) and
    // returns the position after it; pos itself when it is null or at the terminating
    // zero; nullptr when only blanks and comments are left. parent marks a parse nested
    // in another element's. noNameTest skips the attribute-name test; skip reads only
    // the name, attributes, declaration and instructions of the top element and
    // passes over its content. Errors throw std::runtime_error with line and position.
    const char* Parse(const char* pos, XmlObject* parent = nullptr, bool noNameTest = false, bool skip = false);
    // The element with its instructions and subtree as indented text. Never changes
    // the element (a root's "version" declaration attribute is written first).
    static std::ostream& Write(std::ostream& out, const XmlObject& element);

    // Path queries: slash-separated child names with optional [conditions] predicates;
    // filter applies to the elements the last step reaches.
    XmlObjectList Select(const std::string& path, const std::string& filter = "");
    ConstXmlObjectList Select(const std::string& path, const std::string& filter = "") const;
    XmlObject* SelectFirst(const std::string& path, const std::string& filter = "");
    const XmlObject* SelectFirst(const std::string& path, const std::string& filter = "") const;
    bool Matches(const std::string& predicate) const;
    // The attribute (".../@name") or child text the path names, else defaultValue;
    // useLibxml2 answers the attribute form through libxml2 XPath.
    std::string GetValue(const std::string& path, const std::string& defaultValue = "", bool useLibxml2 = false) const;

    // Files, locked whole while read or written; scrambled files use the fixed key.
    // record < 0: the whole file (its first element); indexOnly: an "xmlIndex" element
    // with one child per record (name, attributes, instructions only).
    bool Load(const std::string& path, bool scrambled = false, bool indexOnly = false, int record = -1);
    bool Save(const std::string& path, bool scrambled = false) const;
    static bool RemoveRecord(const std::string& path, int record, bool scrambled = false);

    // Names compared ignoring case.
    bool operator==(const XmlObject& other) const;
    bool operator<(const XmlObject& other) const;

    std::uint32_t GetVersion() const override;
    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override;
    Persistent* Clone() const override;

private:
    friend class XmlParser;
    friend class XmlWriter;
    friend class XmlChildren;

    // Moves from's content into a new element at `to` that takes from's place in the
    // tree (parent link and depth); from is destroyed after when destroySource is set.
    static void Relocate(XmlObject& from, XmlObject* to, bool destroySource = true) noexcept;
    struct RelocationTag {};
    XmlObject(RelocationTag, XmlObject& from) noexcept;

    // Calls visit(name, value) for each property child with a name and a non-empty value,
    // in order, until it returns true.
    template <class Visit>
    void VisitProperties(Visit visit) const;

    void CopyOwnFields(const XmlObject& other);
    void CopyChildrenFrom(const XmlObject& other);
    void TakeFrom(XmlObject& other);
    void ReplaceWith(XmlObject& root);
    void AdoptChild(XmlObject& child);
    void DestroyChildren() noexcept;
    void WalkDestroying(bool sweeping) noexcept;
    void SweepArena() noexcept;

    // The arena a parse into this element takes its parts from: a root's own, made
    // when first asked for; none for an element inside a tree.
    XmlArena* ParseArena();
    bool HoldsArena() const { return rare_ && rare_->arena; }
    // True when this element's root holds an arena its parts may lie in.
    bool InArenaTree() const;
    // Moves the parts of this element and its subtree out of any arena, and gives up
    // the arena this element holds (its emptied rare parts stay until the caller drops
    // its declaration).
    void LeaveArena();

    // The text, declaration attributes and processing instructions: most elements of a
    // large document hold none of them (a property is attributes alone), so they live
    // apart and an element without them pays one pointer.
    struct RareParts {
        std::string text;
        AttributeList declaration;
        std::vector<std::string> instructions;
        std::unique_ptr<XmlArena> arena;  // a parsed root's
    };
    RareParts& EditRare();
    std::string& EditText() { return EditRare().text; }
    const AttributeList& Declaration() const;
    AttributeList& EditDeclaration();
    const std::vector<std::string>& Instructions() const;
    std::vector<std::string>& EditInstructions();
    void DropDeclaration() noexcept;

    std::string name_;
    XmlObject* parent_ = nullptr;
    std::int32_t depth_ = 0;
    // Before the attributes and children: destroyed after them, since it may hold the
    // arena their blocks lie in.
    std::unique_ptr<RareParts> rare_;
    AttributeList attributes_;
    XmlChildren children_;
};

inline XmlObject* XmlChildren::end()
{
    return data_ + size_;
}

inline const XmlObject* XmlChildren::end() const
{
    return data_ + size_;
}

inline XmlObject& XmlChildren::back()
{
    return data_[size_ - 1];
}

std::ostream& operator<<(std::ostream& out, const XmlObject& element);

// text with the eight entity references (&lt; &gt; &amp; &apos; &quot; &#10; &#13;
// &#09;) replaced in one left-to-right pass.
std::string DecodeEntities(const std::string& text);

// <TextItem name caption description/>
XmlObject MakeTextItem(const std::string& name, const std::string& caption, const std::string& description);
