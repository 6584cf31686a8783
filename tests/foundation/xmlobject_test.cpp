/*
 * Checks XmlObject in memory: attributes and their storage, text, the linking of children, and the
 * property helpers, along with the character classes and token splitting from the neighbouring
 * headers. Trees are parsed from literals or built by calls, changed, and compared as serialised
 * text or as lists of names. TreeIsLinked follows the operations that move, copy or replace
 * elements, since those can upset parents and depths. Much of the weight lies on aliasing and
 * lifetime: sources inside their own target, and parts that outlive the tree they were parsed in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/format.hpp>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "common/foundation/texttoken.h"
#include "common/foundation/xmlchars.h"
#include "common/foundation/xmlobject.h"
#include "xmltreecheck.h"

using Strings = std::vector<std::string>;

namespace {

// a > b > c > d, a chain four deep.
XmlObject Chain()
{
    return XmlObject(std::string("<a><b><c><d x='1'/></c></b></a>"));
}

// The element must have a child, as the iterator is dereferenced unchecked. The reference points
// into the parent's children and shouldn't be used after they are added to, erased or replaced.
XmlObject& FirstChild(XmlObject& element)
{
    return *element.ChildrenBegin();
}

// Makes an element without parsing, for cases where the receiving tree must not have parse memory
// of its own.
XmlObject Built(const std::string& name)
{
    XmlObject element;
    element.SetName(name);
    return element;
}

// Each line of text with prefix in front.
std::string IndentedBy(const std::string& text, const std::string& prefix)
{
    // The text must end in a newline, as ToString output does, because each step moves on from the
    // newline found. With "x\ny\n" the first round finds 1, copies two characters and goes on at
    // 2.
    std::string out;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        out += prefix + text.substr(start, end - start + 1);
        start = end + 1;
    }
    return out;
}

}  // namespace

TEST(XmlChars, ClassesOfEveryByte)
{
    // Counts in an int, as an unsigned char would wrap from 255 to 0 and never end the loop.
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        const bool blank = c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20;
        EXPECT_EQ(IsXmlSpace(byte), blank) << c;
        // Tab, line feed, carriage return and 0x20 to 0xFE are accepted; 0xFF and the remaining
        // control bytes are not. The test goes byte by byte, so bytes from 0x80 up pass without a
        // look at their encoding.
        EXPECT_EQ(IsXmlChar(byte), blank || (c >= 0x20 && c <= 0xFE)) << c;
    }
}

TEST(XmlAttributes, SetReplacesIgnoringCaseAndKeepsPositionAndName)
{
    XmlObject e;
    e.SetAttribute("a", "x");
    e.SetAttribute("b", "1");
    // "A" finds the existing "a": the value changes, but the name's spelling and its first place
    // in the list stay.
    e.SetAttribute("A", std::string("y"));
    EXPECT_EQ(AttributeNames(e), (Strings{"a", "b"}));
    EXPECT_EQ(e.GetAttribute("a"), "y");
    EXPECT_EQ(e.GetAttribute("B"), "1");
    EXPECT_EQ(e.GetAttribute("missing", "dflt"), "dflt");
    e.SetAttribute("empty", "");
    // The default stands in for a missing attribute, not for one that is present with an empty
    // value.
    EXPECT_EQ(e.GetAttribute("empty", "dflt"), "");
    // A missing attribute compares as -1 even against the empty text, so it never looks equal to
    // an empty value.
    EXPECT_EQ(e.CompareAttribute("missing", ""), -1);
    // Values are compared without regard to case here, just like names.
    EXPECT_EQ(e.CompareAttribute("A", "Y"), 0);
    EXPECT_LT(e.CompareAttribute("b", "2"), 0);
    e.RemoveAttribute("A");
    EXPECT_EQ(e.FindAttribute("a"), nullptr);
    // After "a" is gone, "b" is first. Erasing it returns the iterator to its successor, "empty".
    EXPECT_EQ(e.EraseAttribute(e.AttributesBegin())->GetName(), "empty");
    e.ClearAttributes();
    EXPECT_TRUE(e.GetAttributes().empty());
}

// A parsed tag's texts lie side by side (the values holding references one after the
// other): a value changed in its own place, at its length or shorter, leaves every
// other attribute as it was.
TEST(XmlAttributes, AValueChangedInPlaceInAParsedTagLeavesTheOthers)
{
    // The values differ in how they are stored: a, b and d hold references, c and g are plain, f
    // is empty. The first decodes to the five characters &#65; and must not be decoded again to A.
    const std::string tag = "<e a='&amp;#65;' b='&amp;' c='x y' d='&lt;&gt;' f='' g='plain'/>";
    const XmlObject original(tag);
    for (auto changed = original.AttributesBegin(); changed != original.AttributesEnd(); ++changed) {
        const std::string name(changed->GetName());
        const std::size_t size = changed->GetValue().size();
        // Same length, half the length and nothing. For a, five characters long, that is LLLLL, SS
        // and the empty text.
        for (const std::string& value : {std::string(size, 'L'), std::string(size / 2, 'S'), std::string()}) {
            SCOPED_TRACE(name + "=" + value);
            // Parsed anew for each value, so that the change always meets the tag's original
            // layout.
            XmlObject e(tag);
            e.SetAttribute(name, value);
            for (auto a = original.AttributesBegin(); a != original.AttributesEnd(); ++a) {
                const std::string expected = a->GetName() == name ? value : std::string(a->GetValue());
                EXPECT_EQ(e.GetAttribute(std::string(a->GetName())), expected) << a->GetName();
            }
        }
    }
}

// An element keeps its attributes' texts in one block that grows, reuses and repacks
// its room: a long run of sets, removals and copies must leave exactly what a plain
// list of pairs holds.
TEST(XmlAttributes, StorageAgreesWithAPlainListThroughManyChanges)
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Brings an element into the model's form, with the order of attributes included in the
    // comparison.
    const auto pairsOf = [](const XmlObject& e) {
        Pairs pairs;
        for (auto a = e.AttributesBegin(); a != e.AttributesEnd(); ++a)
            pairs.emplace_back(a->GetName(), a->GetValue());
        return pairs;
    };
    XmlObject element;
    element.SetName("e");
    Pairs model;
    // The fixed seed makes a given build repeat the same steps, so a step number from a failure
    // message can be reached again.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the remainder is taken. Overflow in the multiplication is harmless, as
        // unsigned arithmetic wraps.
        return (seed >> 8) % range;
    };
    for (int step = 0; step < 3000; ++step) {
        // With 24 names, many steps hit an attribute that already exists, which mixes replacements
        // and real removals with plain additions.
        const std::string name = "n" + std::to_string(next(24));
        const auto known = std::find_if(model.begin(), model.end(), [&](const auto& p) { return p.first == name; });
        // Of six numbers, three reach the default branch, so about half the steps set a value and
        // the list keeps filling despite the removals.
        switch (next(6)) {
        case 0:
            element.RemoveAttribute(name);
            if (known != model.end())
                model.erase(known);
            break;
        case 1:
            if (!model.empty()) {
                element.EraseAttribute(element.AttributesBegin());
                model.erase(model.begin());
            }
            break;
        case 2: {
            // Goes through copy construction and copy assignment in turn; neither may lose or
            // reorder an attribute.
            const XmlObject copy(element);
            element = copy;
            break;
        }
        default: {
            // About one value in three may be up to 199 characters long, the others at most 7, so
            // replacements both outgrow their old room and leave gaps in it.
            const std::string value(next(3) == 0 ? next(200) : next(8), static_cast<char>('a' + next(26)));
            // The view handed back is the one the element keeps, after any repacking.
            const XmlAttributeView& set = element.SetAttribute(name, value);
            ASSERT_EQ(&set, element.FindAttribute(name)) << "step " << step;
            if (known != model.end())
                known->second = value;
            else
                model.emplace_back(name, value);
        }
        }
        // Compared after each step, so a failure names the change that caused it and not a later
        // one.
        ASSERT_EQ(pairsOf(element), model) << "step " << step;
    }
    // The final attributes must also survive being written out and parsed again.
    EXPECT_EQ(pairsOf(XmlObject(element.ToString())), model);
}

TEST(XmlAttributes, ValuesAreCutBeforeTheFirstNonXmlByte)
{
    // The case with a zero byte gives its length of 3, since a string made from the bare literal
    // would already end after "a".
    const struct {
        std::string value;
        std::string stored;
    } cases[] = {
        {"a\x01z", "a"},
        {"a\xFFz", "a"},
        {"\x01z", ""},
        {std::string("a\0z", 3), "a"},
        {"t\tl\nc\r \xFE", "t\tl\nc\r \xFE"},
    };
    for (const auto& c : cases) {
        XmlObject e;
        e.SetAttribute("v", c.value);
        EXPECT_EQ(e.GetAttribute("v"), c.stored);
        // This overload sees a C string, which ends at the first zero byte. The expected text is
        // cut there too; where there is none, npos leaves it whole.
        e.SetAttribute("w", c.value.c_str());
        EXPECT_EQ(e.GetAttribute("w"), c.stored.substr(0, c.value.find('\0')));
        e.SetText(c.value);
        EXPECT_EQ(e.GetText(), c.value);  // text keeps every byte
    }
}

TEST(XmlAttributes, NumbersAndTextValuesAreFormattedLikeAStream)
{
    // Bases 8 and 16 show a negative int by its 32-bit pattern, so -1 becomes ffffffff. Base 10
    // keeps the sign, and base 2 falls back to decimal.
    const struct {
        int value;
        int base;
        const char* text;
    } cases[] = {
        {255, 16, "ff"}, {-1, 16, "ffffffff"}, {8, 8, "10"}, {-1, 8, "37777777777"},
        {-5, 10, "-5"},  {5, 2, "5"},          {0, 16, "0"},
    };
    for (const auto& c : cases) {
        XmlObject e;
        e.SetTextValue(c.value, c.base);
        EXPECT_EQ(e.GetText(), c.text);
        EXPECT_EQ(e.SetAttribute("n", c.value, c.base).GetValue(), c.text);
    }
    XmlObject e;
    // A stream's default of six significant digits applies, so 3.14159265 loses its last digits
    // and large values switch to the exponent form.
    e.SetTextValue(3.14159265);
    EXPECT_EQ(e.GetText(), "3.14159");
    e.SetTextValue(1e20);
    EXPECT_EQ(e.GetText(), "1e+20");
}

TEST(XmlAttributes, DeclarationAttributesAreStoredUncut)
{
    XmlObject e;
    e.SetDeclarationAttribute("version", "1.0");
    // Replaces the first value, as names ignore case here too. The byte 0x01 stays, where an
    // ordinary attribute value would be cut before it.
    e.SetDeclarationAttribute("Version", "1\x01");
    EXPECT_EQ(e.GetDeclarationAttribute("VERSION"), "1\x01");
    EXPECT_EQ(e.GetDeclarationAttribute("encoding", "none"), "none");
    EXPECT_TRUE(e.IsEmpty());  // declaration attributes are not looked at
    e.RemoveDeclarationAttribute("version");
    EXPECT_EQ(e.FindDeclarationAttribute("version"), nullptr);
}

TEST(XmlAttributes, EqualityAndOrderLookAtNamesIgnoringCase)
{
    // Values play no part: 1 and 2 compare equal under one name, and below "a" sorts before "B"
    // although 9 is greater than 0 and 'B' has the lower character code.
    EXPECT_EQ(XmlAttribute("Name", "1"), XmlAttribute("nAME", "2"));
    EXPECT_LT(XmlAttribute("a", "9"), XmlAttribute("B", "0"));
    XmlObject a;
    a.SetName("Dev");
    XmlObject b;
    b.SetName("dev");
    // Elements are also compared by name alone, so == says nothing about content. That is why the
    // other tests compare ToString.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.CompareName("DEV"), 0);
    EXPECT_LT(a.CompareName("e"), 0);
}

TEST(XmlText, AppendTextModes)
{
    // Mode 1 puts the new text behind the old, mode 0 in front. The two other values tried leave
    // the text alone.
    const struct {
        int mode;
        const char* text;
    } cases[] = {{1, "ab"}, {0, "ba"}, {2, "a"}, {-1, "a"}};
    for (const auto& c : cases) {
        XmlObject e;
        e.SetText("a");
        e.AppendText("b", c.mode);
        EXPECT_EQ(e.GetText(), c.text) << c.mode;
    }
}

TEST(XmlChildren, CopiesAreRootsNumberedFromZero)
{
    XmlObject root = Chain();
    XmlObject& c = FirstChild(FirstChild(root));
    // Depth counts from the root: a is 0, b is 1, c is 2. The copy of c below starts again at 0
    // and renumbers its child to 1.
    ASSERT_EQ(c.GetDepth(), 2);
    const XmlObject copy(c);
    EXPECT_EQ(copy.GetParent(), nullptr);
    EXPECT_EQ(copy.GetDepth(), 0);
    EXPECT_EQ(copy.ChildrenBegin()->GetDepth(), 1);
    EXPECT_TRUE(TreeIsLinked(copy));
    // Clone hands back an owned object through its base type. The cast to a reference throws if
    // the clone isn't an XmlObject, so a wrong type can't go unnoticed.
    const std::unique_ptr<Persistent> clone(c.Clone());
    const auto& cloned = dynamic_cast<const XmlObject&>(*clone);
    EXPECT_EQ(cloned.GetParent(), nullptr);
    EXPECT_EQ(cloned.ToString(), "<c>\n  <d x=\"1\"/>\n</c>\n");
}

TEST(XmlChildren, AddingLinksAndNumbersOnlyTheNewSubtreeAndDropsDeclarations)
{
    XmlObject root(std::string("<?xml version='1.0'?><root/>"));
    XmlObject branch = Chain();
    branch.SetDeclarationAttribute("encoding", "UTF-8");

    root.AddChild(branch);
    // The first add copied branch, this one empties it. The returned iterator then gives the place
    // for an insertion, which must land between the two.
    const auto second = root.AddChild(std::move(branch));
    // Inserting may move the later children, so from here on the new iterator is used and not
    // second.
    const auto inserted = root.InsertChild(second, Chain());
    EXPECT_EQ(ChildNames(root), (Strings{"a", "a", "a"}));
    EXPECT_EQ(std::next(root.ChildrenBegin()), inserted);
    EXPECT_TRUE(TreeIsLinked(root));
    // The root keeps its own declaration. What is dropped is the declaration of an element placed
    // below another.
    EXPECT_EQ(root.GetDeclarationAttribute("version"), "1.0");
    EXPECT_TRUE(branch.IsEmpty());  // moved from

    // Growing, inserting and erasing move children; each moved child and its subtree
    // stay linked to their containers.
    for (int i = 0; i < 20; ++i)
        root.InsertChild(std::next(root.ChildrenBegin()), XmlObject(std::string("<n><m/></n>")));
    root.AddChildren({Chain(), Chain()});
    const auto after = root.EraseChild(root.ChildrenBegin());
    EXPECT_EQ(after, root.ChildrenBegin());
    // Three a's, twenty n's and two more a's make 25, less the erased first one. That was an a, so
    // an n now leads and four a's remain once the n's are removed.
    EXPECT_EQ(ChildNames(root).size(), 24u);
    EXPECT_EQ(root.ChildrenBegin()->GetName(), "n");
    EXPECT_TRUE(TreeIsLinked(root));
    root.RemoveChildren("N");
    EXPECT_EQ(ChildNames(root), (Strings{"a", "a", "a", "a"}));
    EXPECT_TRUE(TreeIsLinked(root));
}

TEST(XmlChildren, AssignmentKeepsAnElementInItsTree)
{
    XmlObject root = Chain();
    XmlObject& b = FirstChild(root);
    XmlObject other(std::string("<?xml version='1.0'?><z><y/></z>"));
    // Content is replaced but place is not: b takes over name and children, while its parent and
    // depth stay those of the tree it sits in.
    b = other;
    EXPECT_EQ(b.GetParent(), &root);
    EXPECT_EQ(b.GetName(), "z");
    EXPECT_TRUE(TreeIsLinked(root));

    // Assigning a descendant, moving from an ancestor, and self-assignment.
    root = FirstChild(root);
    // The source was a child of the target, so it had to be taken over before the target's old
    // children were destroyed.
    EXPECT_EQ(root.ToString(), "<z>\n  <y/>\n</z>\n");
    XmlObject& y = FirstChild(root);
    // The source contains the target, so root can't be left empty by the move. It stays in place,
    // and its child y becomes what root was: a z holding y.
    y = std::move(root);
    EXPECT_EQ(root.ToString(), "<z>\n  <z>\n    <y/>\n  </z>\n</z>\n");
    XmlObject& self = root;
    root = self;
    EXPECT_TRUE(TreeIsLinked(root));
    // Here the element becomes its own child. Root keeps the child it had and gains its former
    // self as the second.
    root.AddChild(std::move(root));
    EXPECT_EQ(ChildNames(root), (Strings{"z", "z"}));
    EXPECT_TRUE(TreeIsLinked(root));
}

// SetXml follows the assignment rule: an element inside a tree stays linked in it, a
// root starts again from depth 0.
TEST(XmlChildren, SetXmlKeepsAnElementInItsTree)
{
    XmlObject root = Chain();
    XmlObject& c = FirstChild(FirstChild(root));
    // Since c sits inside a tree, the parsed declaration is dropped and the depths continue from
    // 2. The same call on a root, further down, keeps the declaration.
    c.SetXml("<?xml version='1.0'?><z><y><x/></y></z>");
    EXPECT_EQ(c.GetParent(), &FirstChild(root));
    EXPECT_EQ(c.GetDepth(), 2);
    EXPECT_EQ(c.GetName(), "z");
    EXPECT_TRUE(c.GetDeclarationAttributes().empty());
    EXPECT_TRUE(TreeIsLinked(root));
    EXPECT_EQ(root.ToString(), "<a>\n  <b>\n    <z>\n      <y>\n        <x/>\n      </y>\n    </z>\n  </b>\n</a>\n");

    XmlObject alone;
    // The depth set here must not survive SetXml: a root goes back to 0.
    alone.SetDepth(4);
    alone.SetXml("<?xml version='1.0'?><z><y/></z>");
    EXPECT_EQ(alone.GetDepth(), 0);
    EXPECT_EQ(alone.GetParent(), nullptr);
    EXPECT_EQ(alone.GetDeclarationAttribute("version"), "1.0");
    EXPECT_TRUE(TreeIsLinked(alone));
}

TEST(XmlChildren, MovingOutOfATreeGivesARoot)
{
    XmlObject root = Chain();
    // The tree that was moved from must stay linked as well, whatever is left in the place of c.
    XmlObject taken(std::move(FirstChild(FirstChild(root))));
    EXPECT_EQ(taken.GetDepth(), 0);
    EXPECT_EQ(taken.GetParent(), nullptr);
    EXPECT_TRUE(TreeIsLinked(taken));
    EXPECT_EQ(taken.ToString(), "<c>\n  <d x=\"1\"/>\n</c>\n");
    EXPECT_TRUE(TreeIsLinked(root));
}

// A parsed tree keeps its parts in memory of its root's: every way an element can
// leave the tree must leave it whole after the tree (and that memory) is gone.
TEST(XmlChildren, WhatLeavesAParsedTreeOutlivesIt)
{
    const std::string text = "<a n='1'><b m='2' k='&amp;'><c v='3'/></b><d w='4'>t</d></a>";
    // The text b has after a round trip: double quotes, the reference escaped again and the child
    // indented. Several cases below expect exactly this.
    const std::string b = "<b m=\"2\" k=\"&amp;\">\n  <c v=\"3\"/>\n</b>\n";
    struct Case {
        const char* name;
        std::function<XmlObject(XmlObject& parsed)> leave;  // the parsed tree is destroyed after
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"moved out", [](XmlObject& parsed) { return XmlObject(std::move(FirstChild(parsed))); }, b},
        {"move-assigned to a root",
         [](XmlObject& parsed) {
             // Starts from an element that already exists, so this goes through move assignment,
             // where the first case uses the move constructor.
             XmlObject kept;
             kept = std::move(FirstChild(parsed));
             return kept;
         },
         b},
        {"moved below another tree's element",
         [](XmlObject& parsed) {
             XmlObject kept(std::string("<k/>"));
             kept.AddChild(std::move(FirstChild(parsed)));
             return kept;
         },
         "<k>\n" + IndentedBy(b, "  ") + "</k>\n"},
        // The receiving tree (built, so with no memory of its own) must then hold the parts
        // itself: an element moved out of it later leaves that tree, not the gone one.
        {"the parsed root moved below another element",
         [](XmlObject& parsed) {
             // Receiving now holds k > a > b, so the first child's first child is b.
             XmlObject receiving = Built("k");
             receiving.AddChild(std::move(parsed));
             return XmlObject(std::move(FirstChild(FirstChild(receiving))));
         },
         b},
        {"the parsed root assigned to an element of another tree",
         [](XmlObject& parsed) {
             XmlObject receiving = Built("k");
             receiving.AddChild(Built("old"));
             // An element that already has a parent takes over a whole parsed root. It keeps its
             // place below k, and b is again two levels down.
             FirstChild(receiving) = std::move(parsed);
             return XmlObject(std::move(FirstChild(FirstChild(receiving))));
         },
         b},
        {"swapped within the tree, then moved out",
         [](XmlObject& parsed) {
             // A swap moves through a temporary and two assignments. Afterwards d is first and b
             // second, hence the step to the next child before moving out.
             std::swap(FirstChild(parsed), *std::next(parsed.ChildrenBegin()));
             return XmlObject(std::move(*std::next(parsed.ChildrenBegin())));
         },
         b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the inner block, so that parsed is destroyed while kept lives on.
        XmlObject kept;
        {
            XmlObject parsed(text);
            kept = c.leave(parsed);
        }
        // Parsing again takes over what the gone tree's memory was.
        const XmlObject other(std::string("<z q='") + std::string(600, 'x') + "'><z/><z/><z/></z>");
        EXPECT_EQ(kept.ToString(), c.expected);
        EXPECT_TRUE(TreeIsLinked(kept));
    }
}

TEST(XmlChildren, NamedLookupRemovalAndRenumbering)
{
    XmlObject root(std::string("<r><Item/><x/><ITEM/><item/></r>"));
    EXPECT_EQ(root.ChildrenNamed("item").size(), 3u);
    const XmlObject& constRoot = root;
    ASSERT_FALSE(constRoot.ChildrenNamed("X").empty());
    EXPECT_EQ(constRoot.ChildrenNamed("X").front()->GetName(), "x");
    root.RemoveChildren("iTem");
    EXPECT_EQ(ChildNames(root), Strings{"x"});
    // Renumbers the whole subtree, so the child follows to 6.
    root.SetDepth(5);
    EXPECT_EQ(root.ChildrenBegin()->GetDepth(), 6);
    root.ClearChildren();
    EXPECT_EQ(root.ChildrenBegin(), root.ChildrenEnd());
    root.Clear();
    EXPECT_TRUE(root.IsEmpty());
    EXPECT_EQ(root.GetDepth(), 5);  // Clear keeps depth and parent
}

TEST(XmlProperties, AttributesInOrderWithTheKindsFlag)
{
    // The kind picks one extra flag attribute behind the usual three. Kinds 0 and 2 add none.
    const struct {
        int kind;
        Strings attributes;
    } cases[] = {
        {0, {"name", "caption", "value"}},
        {1, {"name", "caption", "value", "logical"}},
        {2, {"name", "caption", "value"}},
        {3, {"name", "caption", "value", "techDetail"}},
        {4, {"name", "caption", "value", "hexData"}},
    };
    for (const auto& c : cases) {
        XmlObject e;
        const auto property = e.AddProperty("bus", "Bus", "5", c.kind);
        EXPECT_EQ(property->GetName(), "property");
        EXPECT_EQ(AttributeNames(*property), c.attributes) << c.kind;
        // A fourth name is present just for the kinds with a flag, and its value must be "1".
        if (c.attributes.size() == 4) {
            EXPECT_EQ(property->GetAttribute(c.attributes[3]), "1");
        }
        EXPECT_TRUE(TreeIsLinked(e));
    }
}

TEST(XmlProperties, NumbersAreWrittenInDecimal)
{
    XmlObject e;
    // An unsigned char is written as a number, so 65 gives "65" and not "A".
    EXPECT_EQ(e.AddProperty("p", "", static_cast<unsigned char>(65))->GetAttribute("value"), "65");
    EXPECT_EQ(e.AddProperty("p", "", -7)->GetAttribute("value"), "-7");
    // Larger than a signed 32-bit int can hold, so a passage through int would show as a negative
    // number.
    EXPECT_EQ(e.AddProperty("p", "", 4000000000u)->GetAttribute("value"), "4000000000");
    EXPECT_EQ(e.AddProperty("p", "", std::numeric_limits<unsigned long long>::max())->GetAttribute("value"),
              "18446744073709551615");
    EXPECT_EQ(e.AddProperty("p", "", 1.5f)->GetAttribute("value"), "1.5");
    // The literal is split because b is a hex digit: in one piece, the escape would swallow it and
    // become \x1b.
    EXPECT_EQ(e.AddProperty("p", "",
                            "a\x01"
                            "b")
                  ->GetAttribute("value"),
              "a");
}

TEST(XmlProperties, FormattedPropertiesUseThePatternOnce)
{
    XmlObject e;
    // A std::uint8_t is a character type to a stream, so it has to be widened before formatting to
    // come out as 5.
    EXPECT_EQ(e.AddFormattedProperty("p", "", "%d", std::uint8_t{5}, 0)->GetAttribute("value"), "5");
    EXPECT_EQ(e.AddFormattedProperty("p", "", "%u", std::uint8_t{200}, 0)->GetAttribute("value"), "200");
    // The longer overload takes a class, which is stored between name and caption. The pattern
    // gives four uppercase hex digits and kind 4 adds the hexData flag.
    const auto hex = e.AddFormattedProperty("vendor", "pci", "Vendor", "%04X", std::uint16_t{0x8086}, 4);
    EXPECT_EQ(hex->GetAttribute("value"), "8086");
    EXPECT_EQ(AttributeNames(*hex), (Strings{"name", "class", "caption", "value", "hexData"}));
    // One value is fed to the pattern, so two placeholders are one too many and none is one too
    // few. The exception from boost::format reaches the caller.
    EXPECT_THROW(e.AddFormattedProperty("p", "", "%d %d", std::uint16_t{1}, 0), boost::io::too_few_args);
    EXPECT_THROW(e.AddFormattedProperty("p", "", "none", std::uint16_t{1}, 0), boost::io::too_many_args);
}

TEST(XmlProperties, GetPropertyPassesOverEmptyValues)
{
    XmlObject e;
    e.AddProperty("speed", "", "");
    e.AddChild(XmlObject(std::string("<other name='speed' value='9'/>")));
    e.AddProperty("Speed", "", "33");
    e.AddProperty("speed", "", "66");
    // The first speed is empty and passed over, and other isn't a property element. "Speed" with
    // 33 matches next, ahead of 66.
    EXPECT_EQ(e.GetProperty("SPEED"), "33");
    EXPECT_EQ(e.GetProperty("width"), "");
    e.AddProperty("width", "", "4");
    e.AddChild(XmlObject(std::string("<property value='1'/>")));  // no name: passed over
    Strings values = {"left from before"};
    // Results line up with the requested names: what the vector held before is dropped, a name
    // without a value gives an empty text, and a name asked for twice is answered twice.
    e.GetProperties({"width", "SPEED", "depth", "speed"}, values);
    EXPECT_EQ(values, (Strings{"4", "33", "", "33"}));
    EXPECT_EQ(MakeTextItem("n", "c", "d").ToString(), "<TextItem name=\"n\" caption=\"c\" description=\"d\"/>\n");
}

TEST(TextToken, SplitTokenTakesSinglesAndRuns)
{
    // The second argument lists characters to skip, the third those that form a token alone. From
    // "  ab,cd" the blanks go, "ab" ends at the comma, then "," comes by itself and "cd" last.
    std::string text = "  ab,cd";
    EXPECT_EQ(SplitToken(text, " ", ","), "ab");
    EXPECT_EQ(text, ",cd");
    EXPECT_EQ(SplitToken(text, " ", ","), ",");
    EXPECT_EQ(text, "cd");
    EXPECT_EQ(SplitToken(text, " ", ","), "cd");
    EXPECT_EQ(text, "");
    std::string blanks = "   ";
    EXPECT_EQ(SplitToken(blanks, " ", ","), "");
    // Text made up of blanks gives an empty token and isn't consumed, so a loop over tokens must
    // stop at the empty token and not wait for the text to run out.
    EXPECT_EQ(blanks, "   ");
    std::string spaced = "x   y";
    EXPECT_EQ(SplitToken(spaced, " ", ""), "x");
    // The run of blanks behind a token is removed with it, so the rest starts at y.
    EXPECT_EQ(spaced, "y");
    // A null pointer counts as an empty text.
    EXPECT_EQ(Concat(nullptr, "b"), "b");
    EXPECT_EQ(Concat("a", "b"), "ab");
}
