/*
 * Tests the object streams from both sides: optstream output is compared with hand-built bytes,
 * and iptstream reads back good and damaged streams. Objects are numbered in the order they are
 * met, members held by value included, and later records refer to them by that index, so the
 * expected bytes depend on the order in which Serialize visits the fields. Bytes builds records,
 * and ReadRoot reads a graph, lets a callback inspect it and turns a failure into its message.
 * Holder and Keeper add the hard case of a pointer streamed before the member it points to. The
 * last tests cover the class registry and StreamProxy.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "common/foundation/textutil.h"
#include "persist_fixture.h"

using fixture::Group;
using fixture::Leaf;
using fixture::Node;
using fixture::Tagged;

namespace {

// Crafts streams record by record with the writer's own primitives.
class Bytes {
public:
    Bytes& Tag(StreamTag tag)
    {
        out_.WriteByte(static_cast<std::uint8_t>(tag));
        return *this;
    }
    // Writes a raw byte, so a stream can also carry a tag value that StreamTag does not name.
    Bytes& Byte(std::uint8_t value)
    {
        out_.WriteByte(value);
        return *this;
    }
    // Serves for indexes, versions and 32-bit values alike. On its own it can also pose as the
    // length of a string whose text never follows.
    Bytes& U32(std::uint32_t value)
    {
        out_ << value;
        return *this;
    }
    Bytes& U64(std::uint64_t value)
    {
        out_ << value;
        return *this;
    }
    Bytes& Str(const std::string& value)
    {
        out_ << value;
        return *this;
    }
    // A pointer record of a Node up to its link: tag 3, index, class, version, name.
    Bytes& NodeHead(std::uint32_t index, const std::string& name = "n")
    {
        return Tag(StreamTag::Pointer).U32(index).Str("Node").U32(0).Str(name);
    }
    // link and parent empty, the leaf by value, then the child count.
    Bytes& NodeTail(std::uint32_t leafIndex, std::uint64_t children)
    {
        Tag(StreamTag::Empty).Tag(StreamTag::Empty);
        // An object held by value carries no class name: after the index come the version, then
        // the Leaf's value 0 and its empty text. The leaf takes an index of its own, so a Node
        // numbered 0 has leaf 1 and its first child is numbered 2.
        return Tag(StreamTag::Object).U32(leafIndex).U32(0).U32(0).Str("").U64(children);
    }
    std::string Get() const { return out_.Bytes(); }

private:
    optstream out_;
};

std::string Hex(const std::string& bytes)
{
    std::string text;
    // The loop variable must be unsigned: a negative char would be sign-extended and 0xfe would
    // print as fffffffe.
    for (unsigned char c : bytes)
        text += FormatString("%02x", c);
    return text;
}

// Reads one root pointer; the root is deleted whatever happens. Returns the error text,
// empty on success (check then inspects the graph).
std::string ReadRoot(const std::string& bytes, const std::function<void(Persistent*)>& check = {})
{
    // Starts as null so that the delete below is harmless when the read fails before making an
    // object.
    Persistent* root = nullptr;
    std::string error;
    try {
        iptstream in(bytes, StreamSource::Memory);
        in.ReadPointer(root);
        // Inside the try because closing belongs to the read: an error it reports counts as a
        // failure of the stream.
        in.Close();
        // A failed ASSERT in the callback returns from the callback alone, so the root is still
        // deleted.
        if (check)
            check(root);
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    delete root;
    return error;
}

// A pointer to an object that is also written later as a member held by value.
class Holder : public Persistent {
public:
    Persistent* ref = nullptr;  // not owned
    Leaf member;

    // ref goes first, so the Leaf is met through the pointer before its real place is known. On
    // reading, the stream re-points ref once member has been read.
    void Serialize(ptstream& stream, bool storing, std::uint32_t) override
    {
        if (storing) {
            stream.AsWriter().WritePointer(ref);
            stream.AsWriter().WriteObject(member);
        } else {
            stream.AsReader().ReadPointer(ref);
            stream.AsReader().ReadObject(member);
        }
    }
    void CopyFrom(const Persistent& other) override { CopyFromSameClass(*this, other); }
    std::string GetClassName() const override { return "Holder"; }
    Persistent* Clone() const override { return new Holder(*this); }
};

// A pointer to a member written before the member itself, with pointers into the
// member's subtree around it.
class Keeper : public Persistent {
public:
    Persistent* ref = nullptr;    // not owned
    Persistent* inner = nullptr;  // not owned
    Node member;
    Persistent* after = nullptr;  // not owned
    // Tells the destructor whether ref may need deleting. It is noted during the read because the
    // pointer itself does not show who made the object.
    bool refMade = false;         // ref was made by the stream and not replaced by member

    Keeper() = default;
    // A copy would share ref and refMade, and both destructors would delete the same object.
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;
    ~Keeper() override
    {
        // When reading stops before member takes over, ref still leads to a heap object that no
        // one else deletes. Once ref has been moved to member it points inside this Keeper and
        // must not be deleted.
        if (refMade && ref != &member)
            delete ref;
    }

    void Serialize(ptstream& stream, bool storing, std::uint32_t) override
    {
        if (storing) {
            optstream& out = stream.AsWriter();
            out.WritePointer(ref);
            out.WritePointer(inner);
            out.WriteObject(member);
            out.WritePointer(after);
            return;
        }
        iptstream& in = stream.AsReader();
        in.ReadPointer(ref);
        // Must be asked straight after reading ref, since the answer concerns the latest read and
        // the next ReadPointer would change it.
        refMade = in.LastReadCreated();
        in.ReadPointer(inner);
        in.ReadObject(member);
        in.ReadPointer(after);
    }
    void CopyFrom(const Persistent&) override {}
    std::string GetClassName() const override { return "Keeper"; }
    Persistent* Clone() const override { return new Keeper(); }
};

}  // namespace

// Pointer records name their class and the reader creates the object through the registry, so
// without this a read fails with "Attempting to stream unregistered class".
PCITEST_REGISTER_CLASS(Holder)
PCITEST_REGISTER_CLASS(Keeper)

TEST(ObjectStream, ValuesHaveTheirExactBytes)
{
    // Numbers are little-endian, so 0x1234 becomes 34 12, and a string is a 32-bit byte count
    // followed by its bytes without a terminator. The literal "xy" has its own case because a char
    // pointer converts to bool more readily than to std::string, and could otherwise end up as the
    // single byte 01.
    const struct {
        std::function<void(optstream&)> write;
        std::string hex;
    } cases[] = {
        {[](optstream& o) { o << 'A'; }, "41"},
        {[](optstream& o) { o << true << false; }, "0100"},
        {[](optstream& o) { o << std::int16_t{0x1234}; }, "3412"},
        {[](optstream& o) { o << std::uint16_t{0xfffe}; }, "feff"},
        {[](optstream& o) { o << std::int32_t{-2}; }, "feffffff"},
        {[](optstream& o) { o << std::uint32_t{0x01020304}; }, "04030201"},
        {[](optstream& o) { o << std::int64_t{1}; }, "0100000000000000"},
        {[](optstream& o) { o << std::uint64_t{0x8000000000000000}; }, "0000000000000080"},
        {[](optstream& o) { o << std::string(); }, "00000000"},
        {[](optstream& o) { o << std::string("ab"); }, "020000006162"},
        {[](optstream& o) { o << "xy"; }, "020000007879"},
        {[](optstream& o) { o.WritePointer(nullptr); }, "00"},
    };
    for (const auto& c : cases) {
        optstream out;
        c.write(out);
        EXPECT_EQ(Hex(out.Bytes()), c.hex);
    }
}

TEST(ObjectStream, ValuesReadBackAndAnyNonZeroByteIsTrue)
{
    optstream out;
    // The values would change if a type were read with the wrong sign or width: 200 does not fit a
    // signed char, 60000 exceeds the int16 maximum of 32767, and 4000000000 exceeds that of int32.
    out << 'z' << static_cast<signed char>(-3) << static_cast<unsigned char>(200) << true << std::int16_t{-300}
        << std::uint16_t{60000} << std::int32_t{-70000} << std::uint32_t{4000000000u} << std::int64_t{-5}
        << std::uint64_t{1} << std::string("text");
    // A bool is written as 0 or 1, so a raw byte is needed to show that 7 also reads as true.
    out.WriteByte(7);
    iptstream in(out.Bytes(), StreamSource::Memory);
    char c = 0;
    signed char sc = 0;
    unsigned char uc = 0;
    bool b = false;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    std::string s;
    bool seven = false;
    in >> c >> sc >> uc >> b >> i16 >> u16 >> i32 >> u32 >> i64 >> u64 >> s >> seven;
    EXPECT_EQ(c, 'z');
    EXPECT_EQ(sc, -3);
    EXPECT_EQ(uc, 200);
    EXPECT_TRUE(b);
    EXPECT_EQ(i16, -300);
    EXPECT_EQ(u16, 60000);
    EXPECT_EQ(i32, -70000);
    EXPECT_EQ(u32, 4000000000u);
    EXPECT_EQ(i64, -5);
    EXPECT_EQ(u64, 1u);
    EXPECT_EQ(s, "text");
    EXPECT_TRUE(seven);
    // Nothing left over means that each read took exactly as many bytes as its write produced.
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_THROW(in.ReadByte(), std::runtime_error);
}

TEST(ObjectStream, OneObjectThroughTwoPointersIsWrittenOnceAndReadAsOne)
{
    Node node("a");
    optstream out;
    out.WritePointer(&node);
    out.WritePointer(&node);
    // The Node is index 0 and its leaf 1. The second pointer adds just five bytes, the reference
    // tag and index 0.
    const std::string expected = Bytes().NodeHead(0, "a").NodeTail(1, 0).Tag(StreamTag::Reference).U32(0).Get();
    ASSERT_EQ(Hex(out.Bytes()), Hex(expected));

    iptstream in(out.Bytes(), StreamSource::Memory);
    Persistent* first = nullptr;
    Persistent* second = nullptr;
    in.ReadPointer(first);
    in.ReadPointer(second);
    // One owner for both pointers, since they lead to the same object and a second owner would
    // delete it again.
    std::unique_ptr<Persistent> owner(first);
    EXPECT_EQ(first, second);
    ASSERT_NE(dynamic_cast<Node*>(first), nullptr);
    EXPECT_EQ(static_cast<Node*>(first)->name, "a");
    EXPECT_EQ(static_cast<Node*>(first)->leaf.value, 0);
}

TEST(ObjectStream, TreeRoundTripKeepsParentsLinksAndValues)
{
    Node root("root");
    Node* a = root.AddChild("a");
    Node* b = root.AddChild("b");
    Node* c = b->AddChild("c");
    // Links here must lead backwards. If a linked to b instead, b would be written in full at the
    // link, and Node's reading would refuse it with "link to an object not yet read".
    b->link = a;      // back to an object already written
    c->link = &root;  // back to the container of its container
    c->leaf.value = -9;
    c->leaf.text = "deep";

    optstream out;
    out.WritePointer(&root);
    // a's parent refers back to the root, which was registered first: tag 1, index 0.
    const std::string aHead = Bytes().NodeHead(2, "a").Get();
    const std::string bytes = out.Bytes();
    // The header searched for has index 2 because the root takes 0 and its leaf 1 before the
    // children are written. The six bytes after it are a's empty link and the reference to its
    // parent.
    const std::size_t at = bytes.find(aHead);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(Hex(bytes.substr(at + aHead.size(), 6)),
              "00"
              "01"
              "00000000");

    EXPECT_EQ(ReadRoot(bytes,
                       [](Persistent* read) {
                           auto* r = dynamic_cast<Node*>(read);
                           ASSERT_NE(r, nullptr);
                           ASSERT_EQ(r->children.size(), 2u);
                           Node* ra = r->children[0].get();
                           Node* rb = r->children[1].get();
                           ASSERT_EQ(rb->children.size(), 1u);
                           Node* rc = rb->children[0].get();
                           EXPECT_EQ(ra->name, "a");
                           EXPECT_EQ(ra->parent, r);
                           EXPECT_EQ(rb->parent, r);
                           EXPECT_EQ(rc->parent, rb);
                           EXPECT_EQ(rb->link, ra);
                           EXPECT_EQ(rc->link, r);
                           EXPECT_EQ(rc->leaf.value, -9);
                           EXPECT_EQ(rc->leaf.text, "deep");
                       }),
              "");
}

TEST(ObjectStream, PointerMetBeforeItsMemberFollowsTheMember)
{
    Holder holder;
    holder.member.value = 42;
    // Makes the pointer lead into the very object being written, so the reader first makes a
    // separate Leaf for ref and must then move ref to the new Holder's own member.
    holder.ref = &holder.member;
    optstream out;
    out.WritePointer(&holder);
    EXPECT_EQ(ReadRoot(out.Bytes(),
                       [](Persistent* read) {
                           auto* h = dynamic_cast<Holder*>(read);
                           ASSERT_NE(h, nullptr);
                           EXPECT_EQ(h->ref, &h->member);
                           EXPECT_EQ(h->member.value, 42);
                       }),
              "");
}

TEST(ObjectStream, ReplacedHeapCopyTakesItsInsidesAlong)
{
    // The heap copy made at ref is replaced by the member and deleted with its child, so
    // no pointer may lead into that child any more.
    const struct {
        // inner is read between ref and member, so it leads into the heap copy while that still
        // exists. The error can arise only when member replaces the copy.
        bool innerToChild;
        // after is read when the heap copy has already been replaced, so the reference itself is
        // refused, with a different message.
        bool afterToChild;
        std::string error;
    } cases[] = {
        {false, false, ""},
        {false, true, "Corrupt object stream: a reference into a replaced object"},
        {true, false, "Corrupt object stream: a reference into an object later replaced"},
    };
    for (const auto& c : cases) {
        Keeper keeper;
        keeper.member.name = "m";
        Node* child = keeper.member.AddChild("c");
        keeper.ref = &keeper.member;
        keeper.inner = c.innerToChild ? child : nullptr;
        keeper.after = c.afterToChild ? child : nullptr;
        optstream out;
        out.WritePointer(&keeper);
        EXPECT_EQ(ReadRoot(out.Bytes(),
                           [](Persistent* read) {
                               auto* k = static_cast<Keeper*>(read);
                               EXPECT_EQ(k->ref, &k->member);
                               ASSERT_EQ(k->member.children.size(), 1u);
                               EXPECT_EQ(k->member.children[0]->name, "c");
                               // Node's assignment clones the children and re-points each parent
                               // that led to the source, so the child must name the member and not
                               // the deleted copy.
                               EXPECT_EQ(k->member.children[0]->parent, &k->member);
                           }),
                  c.error);
    }
}

TEST(ObjectStream, ProxiedObjectsKeepTheirIdentity)
{
    Group group;
    for (const char* label : {"x", "y"}) {
        group.members.push_back(std::make_unique<Tagged>());
        group.members.back()->label = label;
    }
    // The two peers form a cycle. Writing x writes y in full at the pointer, and y's own peer is
    // then a reference back to x, which ends the recursion.
    group.members[0]->peer = group.members[1].get();
    group.members[1]->peer = group.members[0].get();
    optstream out;
    out.WritePointer(&group);
    EXPECT_EQ(ReadRoot(out.Bytes(),
                       [](Persistent* read) {
                           auto* g = dynamic_cast<Group*>(read);
                           ASSERT_NE(g, nullptr);
                           ASSERT_EQ(g->members.size(), 2u);
                           // x's peer was first met through the pointer, so it was made there;
                           // y read by value then copies it and takes over its identity.
                           Tagged* x = g->members[0].get();
                           Tagged* y = g->members[1].get();
                           EXPECT_EQ(x->label, "x");
                           EXPECT_EQ(y->label, "y");
                           ASSERT_NE(x->peer, nullptr);
                           // Compared by label and not by address: x->peer is the object made at
                           // the pointer and held by x's madePeer, while members[1] is a separate
                           // object with the same content.
                           EXPECT_EQ(x->peer->label, "y");
                           EXPECT_EQ(x->peer->peer, x);
                           // Copying a Tagged takes over label and peer but not madePeer, so y
                           // points to x without owning anything.
                           EXPECT_EQ(y->peer, x);
                       }),
              "");
}

TEST(ObjectStream, FileRoundTripAndUnwritableFile)
{
    const auto path = std::filesystem::path(testing::TempDir()) / "persist_roundtrip.bin";
    Node root("file");
    root.AddChild("kid");
    {
        // The writer is closed and gone before the file is opened for reading, and Close reports
        // whether the content really reached the file.
        optstream out(path.string());
        out.WritePointer(&root);
        EXPECT_TRUE(out.Close());
    }
    // Declared outside the block because the objects must outlive the stream that made them.
    Persistent* read = nullptr;
    {
        iptstream in(path.string());
        in.ReadPointer(read);
        in.Close();
    }
    std::unique_ptr<Persistent> owner(read);
    auto* node = dynamic_cast<Node*>(read);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->children.size(), 1u);
    EXPECT_EQ(node->children[0]->name, "kid");
    std::filesystem::remove(path);

    // Neither the constructor nor the write reports that the file cannot be opened; the failure
    // shows in the result of Close.
    optstream nowhere("/nonexistent-dir/x.bin");
    nowhere << std::uint32_t{1};
    EXPECT_FALSE(nowhere.Close());
    // A missing input file likewise passes the constructor, and the first read throws. The pointer
    // stays null, so there is nothing to delete.
    iptstream missing("/nonexistent-dir/x.bin");
    Persistent* none = nullptr;
    EXPECT_THROW(missing.ReadPointer(none), std::runtime_error);
    EXPECT_EQ(none, nullptr);
}

TEST(ObjectStream, BadStreamsFailCleanly)
{
    std::string deep;
    {
        Bytes nested;
        // Each Node announces one child, which is the next Node, so node i has index 2i and its
        // leaf 2i + 1. The last one promises a child that never comes: if the depth limit did not
        // stop the read before level 1200, the error would be an unexpected end instead.
        for (std::uint32_t i = 0; i < 1200; ++i)
            nested.NodeHead(2 * i).NodeTail(2 * i + 1, 1);
        deep = nested.Get();
    }
    // Most streams stop at the record that is wrong, so the expected message also shows that the
    // fault was found there and not further on. The messages are compared in full, so rewording
    // one in the streams means changing it here.
    const struct {
        const char* what;
        // Indexes follow the order of reading: with root 0 and its leaf 1, a first child is 2. In
        // "parent first met at the link", the parent takes 1 and its leaf 2, so the root's leaf
        // becomes 3. The two huge counts, 0xffffffff and 2 to the power 62, must fail through the
        // missing bytes and not through an attempt to allocate that much; Node adds children one
        // at a time and reserves nothing.
        std::string bytes;
        // A stream that is wrongly accepted gives an empty text, which matches none of these.
        std::string error;
    } cases[] = {
        {"empty stream", "", "Unexpected end of object stream"},
        {"unknown tag", Bytes().Byte(4).Get(), "Invalid byte value"},
        {"reference to nothing", Bytes().Tag(StreamTag::Reference).U32(0).Get(), "Indexed object not found."},
        {"unregistered class", Bytes().Tag(StreamTag::Pointer).U32(0).Str("Nope").Get(),
         "Attempting to stream unregistered class: Nope"},
        {"case differs", Bytes().Tag(StreamTag::Pointer).U32(0).Str("node").Get(),
         "Attempting to stream unregistered class: node"},
        {"huge class name", Bytes().Tag(StreamTag::Pointer).U32(0).U32(0xffffffff).Get(),
         "Unexpected end of object stream"},
        {"truncated body", Bytes().NodeHead(0).Get(), "Unexpected end of object stream"},
        {"huge child count", Bytes().NodeHead(0).NodeTail(1, 1ull << 62).Get(), "Unexpected end of object stream"},
        {"child of another class",
         Bytes().NodeHead(0).NodeTail(1, 1).Tag(StreamTag::Pointer).U32(2).Str("Leaf").U32(0).U32(1).Str("").Get(),
         "Corrupt object stream: an object of class Leaf where another class belongs"},
        {"root is its own child", Bytes().NodeHead(0).NodeTail(1, 1).Tag(StreamTag::Reference).U32(0).Get(),
         "Corrupt object stream: an object owned twice"},
        {"child owned twice",
         Bytes().NodeHead(0).NodeTail(1, 2).NodeHead(2).NodeTail(3, 0).Tag(StreamTag::Reference).U32(2).Get(),
         "Corrupt object stream: an object owned twice"},
        {"member refers to its container",
         Bytes().NodeHead(0).Tag(StreamTag::Empty).Tag(StreamTag::Empty).Tag(StreamTag::Reference).U32(0).Get(),
         "Corrupt object stream: a back-reference to an object of another class"},
        {"member refers to another member",
         Bytes()
             .NodeHead(0)
             .NodeTail(1, 1)
             .NodeHead(2)
             .Tag(StreamTag::Empty)
             .Tag(StreamTag::Empty)
             .Tag(StreamTag::Reference)
             .U32(1)
             .Get(),
         "Corrupt object stream: a back-reference to an object held by value"},
        {"link to an object not yet read", Bytes().NodeHead(0).NodeHead(1).NodeTail(2, 0).Get(),
         "link to an object not yet read"},
        {"link truncated", Bytes().NodeHead(0).NodeHead(1).Tag(StreamTag::Empty).Get(),
         "Unexpected end of object stream"},
        {"parent first met at the link",
         Bytes()
             .NodeHead(0)
             .Tag(StreamTag::Empty)
             .NodeHead(1)
             .NodeTail(2, 0)
             .Tag(StreamTag::Object)
             .U32(3)
             .U32(0)
             .U32(0)
             .Str("")
             .U64(0)
             .Get(),
         "Corrupt object stream: 1 objects that nothing owns"},
        {"nested too deep", deep, "Corrupt object stream: objects nested too deep"},
        {"proxied member refers to a plain object",
         Bytes().Tag(StreamTag::Pointer).U32(0).Str("Group").U32(0).U64(1).Tag(StreamTag::Reference).U32(0).Get(),
         "Indexed object pointer NULL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadRoot(c.bytes), c.error) << c.what;
}

TEST(ObjectStream, CountedTextMustFitItsBuffer)
{
    optstream out;
    out << std::string("abc") << std::string("toolong");
    iptstream in(out.Bytes(), StreamSource::Memory);
    char buffer[4] = {};
    // The return value is the length of the text, so the comparison below uses it and does not
    // rely on a terminator in the buffer.
    EXPECT_EQ(in.ReadCounted(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    // "toolong" has 7 bytes for a buffer of 4, so it must be refused and not cut short or written
    // past the end.
    EXPECT_THROW(in.ReadCounted(buffer, sizeof buffer), std::runtime_error);
}

TEST(ObjectStream, SerializeOnTheWrongKindOfStreamIsALogicError)
{
    optstream out;
    iptstream in("", StreamSource::Memory);
    // Serialize receives a plain ptstream, so the calls go through the base class here too. The
    // type is logic_error because a wrong storing flag is a mistake of the caller; ReadRoot, which
    // catches runtime_error, would not take it for a corrupt stream.
    EXPECT_THROW(static_cast<ptstream&>(out).AsReader(), std::logic_error);
    EXPECT_THROW(static_cast<ptstream&>(in).AsWriter(), std::logic_error);
}

TEST(ClassRegistry, FindsRegisteredNamesExactlyAndKeepsTheFirstRecord)
{
    const ClassRecord* node = ClassRegistry::Find("Node");
    ASSERT_NE(node, nullptr);
    std::unique_ptr<Persistent> made(node->creator());
    EXPECT_EQ(made->GetClassName(), "Node");
    // Names are matched with their case, which is why a stream naming "node" is refused as well.
    EXPECT_EQ(ClassRegistry::Find("NODE"), nullptr);
    EXPECT_EQ(ClassRegistry::Find("StreamProxy"), nullptr);

    // The second record under the same name would create a Leaf. It has to be ignored, since the
    // registry is shared by the whole process and later tests would otherwise read Leaf objects
    // for Node records.
    ClassRegistry::Register({"Node", []() -> Persistent* { return new Leaf(); }});
    std::unique_ptr<Persistent> again(ClassRegistry::Find("Node")->creator());
    EXPECT_EQ(again->GetClassName(), "Node");
}

TEST(StreamProxy, CopiesOnlyFromAnotherProxy)
{
    Leaf owner;
    StreamProxy proxy(&owner);
    StreamProxy other;
    other.CopyFrom(proxy);
    EXPECT_EQ(other.GetOwner(), &owner);
    // A source that is not a StreamProxy leaves the owner as it was, even when it is the owner
    // object itself.
    other.CopyFrom(owner);
    EXPECT_EQ(other.GetOwner(), &owner);
    // A clone starts without an owner, unlike a proxy filled by CopyFrom, so the two ways of
    // copying are not interchangeable.
    std::unique_ptr<Persistent> clone(proxy.Clone());
    EXPECT_EQ(static_cast<StreamProxy*>(clone.get())->GetOwner(), nullptr);
    EXPECT_EQ(proxy.GetClassName(), "StreamProxy");
}
