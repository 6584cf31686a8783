#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class XmlArena;

// An attribute's name and value as a parser finds them, before they are stored.
struct XmlAttributeText {
    std::string_view name;
    std::string_view value;
};

// One attribute of an element as the element keeps it: its name and value lie in the
// element's attribute block (not followed by a zero byte: a parsed tag's texts lie in
// one copy of the tag). A view is valid until its list changes; XmlAttribute (the
// persistent form) is made from one when asked for.
class XmlAttributeView {
public:
    std::string_view GetName() const { return {name_, nameSize_}; }
    std::string_view GetValue() const { return {value_, valueSize_}; }

private:
    friend class XmlAttributeList;

    const char* name_ = "";
    const char* value_ = "";
    std::uint32_t nameSize_ = 0;
    std::uint32_t valueSize_ = 0;
};

// An element's attributes in insertion order, in one block: the views, then the bytes
// of their names and values. A parsed element costs one allocation for all its
// attributes, and none each. Names are compared ignoring case; setting a name already
// present replaces that attribute's value, which keeps its place and the case of its
// name.
class XmlAttributeList {
public:
    using iterator = XmlAttributeView*;
    using const_iterator = const XmlAttributeView*;

    XmlAttributeList() = default;
    XmlAttributeList(const XmlAttributeList& other);
    XmlAttributeList& operator=(const XmlAttributeList& other);
    XmlAttributeList(XmlAttributeList&& other) noexcept;
    XmlAttributeList& operator=(XmlAttributeList&& other) noexcept;
    ~XmlAttributeList();

    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    XmlAttributeView& operator[](std::size_t index) { return begin()[index]; }
    const XmlAttributeView& operator[](std::size_t index) const { return begin()[index]; }

    // Room for count more attributes and bytes more bytes of names and values (each
    // text takes its length + 1), exactly.
    void Reserve(std::size_t count, std::size_t bytes);
    XmlAttributeView* Find(std::string_view name);
    const XmlAttributeView* Find(std::string_view name) const;
    XmlAttributeView& Set(std::string_view name, std::string_view value);
    // Appends without looking for the name.
    XmlAttributeView& Append(std::string_view name, std::string_view value);
    void SetValue(XmlAttributeView& attribute, std::string_view value);
    // Removes every attribute of that name.
    void Remove(std::string_view name);
    iterator Erase(const_iterator position);
    void Clear() noexcept;

    // The attributes of from, whose texts all lie in tag (the start tag they were read
    // from) or in decoded (the values that held references), kept in one block holding
    // a copy of both, from arena when one is given; what this list held is dropped.
    // Names must be unique (ignoring case), as a list's are.
    void Assign(const XmlAttributeText* from, std::size_t count, std::string_view tag, std::string_view decoded,
                XmlArena* arena);
    // The attributes moved to a block of the heap's when their block lies in an arena.
    void LeaveArena();

private:
    struct Block;

    std::size_t LiveBytes() const;
    // from's attributes appended, packed; the block has room for them.
    void PackFrom(Block& from);
    void Pack(std::string_view name, std::string_view value);

    // text copied into the block, which has room for it.
    const char* Store(std::string_view text);
    // Room for attributes and bytes more; a new block packs the live texts anew. Not
    // exact: room to grow into, so a list set one attribute at a time is packed
    // O(log n) times.
    void MakeRoom(std::size_t attributes, std::size_t bytes, bool exact);

    // A list built attribute by attribute (a property) starts with room for a few.
    static constexpr std::size_t kFirstCapacity = 4;
    static constexpr std::size_t kFirstRoom = 64;
    bool Holds(std::string_view text) const;

    // A block and whether an arena holds it (then it is never freed here) in one word,
    // so that destroying an element need not read its block.
    class BlockRef {
    public:
        BlockRef() = default;
        BlockRef(std::nullptr_t) {}
        BlockRef(Block* block, bool inArena)
            : bits_(reinterpret_cast<std::uintptr_t>(block) | static_cast<std::uintptr_t>(inArena))
        {}
        Block* get() const { return reinterpret_cast<Block*>(bits_ & ~std::uintptr_t{1}); }
        Block* operator->() const { return get(); }
        bool InArena() const { return (bits_ & 1) != 0; }
        bool operator==(std::nullptr_t) const { return bits_ == 0; }

    private:
        std::uintptr_t bits_ = 0;
    };

    BlockRef block_;
};
