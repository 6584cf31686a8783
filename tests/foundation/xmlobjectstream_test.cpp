#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "common/foundation/classregistry.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/xmlobject.h"
#include "xmltreecheck.h"

namespace {

std::string Stored(Persistent& object)
{
    optstream out;
    out.WriteObject(object);
    return out.Bytes();
}

void ReadInto(const std::string& bytes, Persistent& object)
{
    iptstream in(bytes, StreamSource::Memory);
    in.ReadObject(object);
}

std::string Le32(std::uint32_t v)
{
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

}  // namespace

TEST(XmlStream, AttributeBodyIsNameThenValue)
{
    XmlAttribute attribute("id", "7");
    const std::string expected = std::string("\x02", 1) + Le32(0) + Le32(0) + Le32(2) + "id" + Le32(1) + "7";
    EXPECT_EQ(Stored(attribute), expected);
    XmlAttribute back;
    ReadInto(expected, back);
    EXPECT_EQ(back.GetName(), "id");
    EXPECT_EQ(back.GetValue(), "7");
}

TEST(XmlStream, TreesRoundTripWithLinksAndDepths)
{
    XmlObject root(std::string("<?xml version='1.0'?><?pi?><r a='1' b='&amp;'>t<c x='2'><d/></c><e/></r>"));
    const std::string bytes = Stored(root);

    XmlObject back;
    ReadInto(bytes, back);
    EXPECT_EQ(back.ToString(), root.ToString());
    EXPECT_EQ(back.GetParent(), nullptr);
    EXPECT_TRUE(TreeIsLinked(back));

    // Read into an element below a tree, the descendants are numbered from its depth.
    XmlObject holder(std::string("<h><slot/></h>"));
    XmlObject& slot = *holder.ChildrenBegin();
    slot.SetAttribute("kept", "1");
    ReadInto(bytes, slot);
    EXPECT_EQ(slot.GetParent(), nullptr);  // reading replaces the parent link
    EXPECT_EQ(slot.GetDepth(), 0);
    EXPECT_EQ(AttributeNames(slot), (std::vector<std::string>{"kept", "a", "b"}));  // appended
    EXPECT_TRUE(TreeIsLinked(slot));
}

// Written alone, a child brings its parent along as a new object that would hold the
// child once more: such a stream is refused, and nothing it made is kept.
TEST(XmlStream, ChildWrittenAloneIsRefusedOnReading)
{
    XmlObject root(std::string("<r><c/></r>"));
    XmlObject& child = *root.ChildrenBegin();
    optstream out;
    out.WriteObject(child);
    XmlObject back;
    iptstream in(out.Bytes(), StreamSource::Memory);
    EXPECT_THROW(in.ReadObject(back), std::runtime_error);
}

TEST(XmlStream, DamagedStreamsFailCleanly)
{
    XmlObject root(std::string("<r a='1'><c x='2'>text</c><d/></r>"));
    const std::string bytes = Stored(root);
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        XmlObject back;
        EXPECT_THROW(ReadInto(bytes.substr(0, length), back), std::runtime_error) << length;
        EXPECT_TRUE(TreeIsLinked(back));
    }
    // An attribute count far beyond what the bytes can hold.
    XmlObject empty;
    std::string huge = Stored(empty);
    const std::size_t attributeCount = 1 + 8 + 4 + 4 + 1 + 4;  // tag index version name text parent depth
    huge.replace(attributeCount, 8, std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8));
    XmlObject back;
    EXPECT_THROW(ReadInto(huge, back), std::runtime_error);
}

// An element keeps its attributes as plain pairs; the XmlAttribute each is read into
// lives only while it is read, so a later link or back-reference to one is refused
// instead of reaching it.
TEST(XmlStream, LaterReferenceToAnAttributeIsRefused)
{
    XmlObject root(std::string("<r a='1'/>"));
    optstream out;
    out.WriteObject(root);
    // The root has index 0 and its attribute index 1; a back-reference to it follows.
    const std::string bytes = out.Bytes() + std::string("\x01", 1) + Le32(1);
    {
        iptstream in(bytes, StreamSource::Memory);
        XmlObject back;
        in.ReadObject(back);
        EXPECT_EQ(back.GetAttribute("a"), "1");
        Persistent* link = nullptr;
        EXPECT_THROW(in.ReadPointer(link), std::runtime_error);
    }
    iptstream in(bytes, StreamSource::Memory);
    XmlObject back;
    in.ReadObject(back);
    XmlAttribute again;
    EXPECT_THROW(in.ReadObject(again), std::runtime_error);
}

TEST(XmlStream, RegisteredCopyAndClone)
{
    for (const char* name : {"XmlObject", "XmlAttribute"}) {
        const ClassRecord* record = ClassRegistry::Find(name);
        ASSERT_NE(record, nullptr) << name;
        const std::unique_ptr<Persistent> made(record->creator());
        EXPECT_EQ(made->GetClassName(), name);
        EXPECT_EQ(made->GetVersion(), 0u);
    }
    XmlObject element(std::string("<a><b/></a>"));
    XmlAttribute attribute("n", "v");
    element.CopyFrom(attribute);  // another class: nothing changes
    EXPECT_EQ(element.GetName(), "a");
    XmlObject other(std::string("<z/>"));
    element.CopyFrom(other);
    EXPECT_EQ(element.ToString(), "<z/>\n");
    attribute.CopyFrom(XmlAttribute("m", "w"));
    EXPECT_EQ(attribute.GetName(), "m");
    const std::unique_ptr<Persistent> clone(attribute.Clone());
    EXPECT_EQ(dynamic_cast<XmlAttribute&>(*clone).GetValue(), "w");
}
