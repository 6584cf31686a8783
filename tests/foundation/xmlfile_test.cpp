/*
 * Checks how XmlObject moves between memory and disk: loading, saving, indexing and removing
 * records, in plain and scrambled form. Input comes from the fixture files or is written into a
 * ScratchDir, and results are compared as text through ToString or read back from the raw file. A
 * Load or Save that can't do its work reports false, while malformed XML throws. Two tests fork
 * child processes, one to catch a blocking read and one to let writers compete for a file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/foundation/debuglog.h"
#include "common/foundation/scramble.h"
#include "common/foundation/xmlobject.h"
#include "scratchdir.h"
#include "support/childprocess.h"

namespace fs = std::filesystem;

namespace {

std::string FilesFixture(const std::string& name)
{
    return FoundationFixture("files/" + name).string();
}

// Stands for content that was there before a Load. A failed Load must leave it equal to a fresh
// Marked(), a successful one replaces it.
XmlObject Marked()
{
    return XmlObject(std::string("<keep me='1'/>"));
}

// Flattens one level of children in document order, for instance "board#2;card#3;", so one string
// comparison covers names, ids, order and count.
std::string NamesAndIds(const XmlObject& e)
{
    std::string out;
    for (auto c = e.ChildrenBegin(); c != e.ChildrenEnd(); ++c)
        out += c->GetName() + "#" + c->GetAttribute("id") + ";";
    return out;
}

}  // namespace

TEST(XmlFileLoad, UnreadableFilesGiveFalseAndLeaveTheElement)
{
    for (const char* name : {"nosuch.xml", "empty.xml", "zero.xml"}) {
        // A fresh element for each name, so damage done by one failed load can't carry over into
        // the next check.
        XmlObject e = Marked();
        EXPECT_FALSE(e.Load(FilesFixture(name))) << name;
        EXPECT_EQ(e.ToString(), Marked().ToString()) << name;
    }
    XmlObject e = Marked();
    EXPECT_FALSE(e.Load(FoundationFixture("files").string()));  // a directory
    EXPECT_EQ(e.ToString(), Marked().ToString());
}

// A FIFO in a data file's place (which no writer may ever open) or a device is refused
// at once, in the log with its name; the open must not wait for a writer. Each case
// runs in a child under an alarm, so a read that blocks fails instead of hanging.
TEST(XmlFileLoad, NonRegularFilesAreRefusedAtOnceWithTheReason)
{
    ScratchDir dir;
    // Nothing opens this FIFO for writing, so a plain blocking open for reading would wait
    // forever.
    ASSERT_EQ(mkfifo(dir.File("diagconfig.xml").c_str(), 0600), 0);
    fs::create_directory(dir.File("folder.xml"));
    // /dev/zero opens at once but has no end, so reading it to the end would never finish; the
    // open alone can't reveal that.
    for (const std::string& path : {dir.File("diagconfig.xml"), dir.File("folder.xml"), std::string("/dev/zero")}) {
        const std::string log = dir.File("log.txt");
        EXPECT_TRUE(InChildProcess(
            [&] {
                // stderr is redirected inside the child, which leaves the parent's own stderr
                // alone. O_TRUNC gives each path an empty log, so the message found later belongs
                // to this round.
                const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (out < 0 || dup2(out, STDERR_FILENO) < 0)
                    return false;
                // Must come before Load, since the reason is looked for in the debug output.
                SetDebugEnabled(1);
                XmlObject e = Marked();
                // Loading and removing a record both have to refuse the path, and the element must
                // be untouched in between.
                return !e.Load(path) && e.ToString() == Marked().ToString() && !XmlObject::RemoveRecord(path, 0);
            },
            -1, 10))
            << path;
        EXPECT_NE(dir.Read("log.txt").find(path + " is not a regular file, not read\n"), std::string::npos)
            << dir.Read("log.txt");
    }
}

TEST(XmlFileLoad, BlanksOnlyGiveAnEmptiedElement)
{
    XmlObject e = Marked();
    // Unlike an unreadable file, this counts as a successful load of nothing: the result is true
    // and the old content is gone.
    EXPECT_TRUE(e.Load(FilesFixture("blanks.xml")));
    EXPECT_TRUE(e.IsEmpty());
}

TEST(XmlFileLoad, RecordFile)
{
    // The file holds several top-level elements one after another. Without a record number, Load
    // takes the first.
    XmlObject whole;
    ASSERT_TRUE(whole.Load(FilesFixture("records.xml")));
    EXPECT_EQ(whole.GetAttribute("id"), "1");
    EXPECT_EQ(whole.GetText(), "first");
    EXPECT_EQ(whole.GetDeclarationAttribute("version"), "1.0");

    struct {
        int record;
        const char* id;
    } cases[] = {{0, "1"}, {1, "2"}, {2, "3"}};
    for (const auto& c : cases) {
        XmlObject r;
        // The last argument picks a record by its number counted from zero, so record 2 is the
        // element with id 3. That one has no slot child, the two before it have one each.
        ASSERT_TRUE(r.Load(FilesFixture("records.xml"), false, false, c.record)) << c.record;
        EXPECT_EQ(r.GetAttribute("id"), c.id);
        EXPECT_EQ(r.ChildrenNamed("slot").size(), c.record == 2 ? 0u : 1u);
    }
    XmlObject third;
    ASSERT_TRUE(third.Load(FilesFixture("records.xml"), false, false, 2));
    // The instruction belongs to the third record and is kept as written, delimiters included.
    ASSERT_EQ(third.GetProcessingInstructions().size(), 1u);
    EXPECT_EQ(third.GetProcessingInstructions()[0], "<?pi for the third?>");

    XmlObject beyond;
    EXPECT_FALSE(beyond.Load(FilesFixture("records.xml"), false, false, 3));  // trailing comment is no record
}

TEST(XmlFileLoad, RecordIndex)
{
    XmlObject index;
    // With the third argument true, Load builds an xmlIndex element with one child per record.
    // Record -1 means the whole file.
    ASSERT_TRUE(index.Load(FilesFixture("records.xml"), false, true, -1));
    EXPECT_EQ(index.GetName(), "xmlIndex");
    EXPECT_EQ(NamesAndIds(index), "board#1;board#2;card#3;");
    for (auto c = index.ChildrenBegin(); c != index.ChildrenEnd(); ++c) {
        // Index entries are shallow: a record's name and attributes are there, its text and
        // children are not.
        EXPECT_EQ(c->GetText(), "");
        EXPECT_EQ(c->ChildrenBegin(), c->ChildrenEnd());
    }
    EXPECT_EQ(index.SelectFirst("board", "@id='1'")->GetAttribute("name"), "alpha");

    // A record number narrows the index to that entry, but the xmlIndex element around it stays.
    // Number 7 lies past the three records and gives false.
    XmlObject one;
    ASSERT_TRUE(one.Load(FilesFixture("records.xml"), false, true, 1));
    EXPECT_EQ(NamesAndIds(one), "board#2;");
    XmlObject none;
    EXPECT_FALSE(none.Load(FilesFixture("records.xml"), false, true, 7));
}

TEST(XmlFileLoad, ParseErrorsAreTheParserError)
{
    ScratchDir dir;
    dir.Write("bad.xml", "<a><b></a>");
    XmlObject e;
    // A wrong closing tag throws instead of returning false, so a caller has to be ready for both.
    EXPECT_THROW(e.Load(dir.File("bad.xml")), std::runtime_error);
}

// sysconf.dat was scrambled by an independent implementation of the scrambler.
TEST(XmlFileScrambled, ReadsTheScrambledForm)
{
    XmlObject scrambled, plain;
    ASSERT_TRUE(scrambled.Load(FilesFixture("sysconf.dat"), true));
    ASSERT_TRUE(plain.Load(FilesFixture("sysconf.xml")));
    EXPECT_EQ(scrambled.ToString(), plain.ToString());
    // The path goes down by element name, filters on attributes in brackets and ends in
    // @supported, which yields an attribute's value instead of an element.
    EXPECT_EQ(scrambled.GetValue("SYSTEM[@key='0000']/APPARATUS[@name='HealthController' @type='Health']/@supported"),
              "1");
}

TEST(XmlFileScrambled, SavedScrambledLoadsBackLikePlain)
{
    ScratchDir dir;
    XmlObject original;
    ASSERT_TRUE(original.Load(FilesFixture("sysconf.xml")));
    ASSERT_TRUE(original.Save(dir.File("s.dat"), true));
    ASSERT_TRUE(original.Save(dir.File("s.xml"), false));
    const std::string stored = dir.Read("s.dat");
    ASSERT_FALSE(stored.empty());
    // Scrambling adds the key byte to the text byte modulo 256; the cast does the wrap. With a key
    // byte of 0x10, '<' (0x3C) would be stored as 0x4C.
    EXPECT_EQ(static_cast<unsigned char>(stored[0]), static_cast<unsigned char>('<' + kScrambleKey[0]));
    XmlObject viaScrambled, viaPlain;
    ASSERT_TRUE(viaScrambled.Load(dir.File("s.dat"), true));
    ASSERT_TRUE(viaPlain.Load(dir.File("s.xml")));
    EXPECT_EQ(viaScrambled.ToString(), viaPlain.ToString());
}

// A byte that plus its key byte makes 256 would read back as the end of the text.
TEST(XmlFileScrambled, TextWithoutScrambledFormIsRefused)
{
    ScratchDir dir;
    dir.Write("s.dat", "previous");
    XmlObject e(std::string("<a/>"));
    // The character is 256 minus the first key byte, so their sum wraps to 0. One copy standing
    // where that key byte is added is enough for the refusal.
    e.SetText(std::string(67, static_cast<char>(256 - static_cast<unsigned char>(kScrambleKey[0]))));
    EXPECT_FALSE(e.Save(dir.File("s.dat"), true));
    // The refusal has to come before the file is replaced, or the previous content would be lost.
    EXPECT_EQ(dir.Read("s.dat"), "previous");
    EXPECT_TRUE(e.Save(dir.File("p.xml"), false));  // the plain form is fine
}

TEST(XmlFileSave, WritesTheTextAndKeepsDeclarations)
{
    ScratchDir dir;
    XmlObject root(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><cfg a=\"1\"><x>t</x></cfg>"));
    ASSERT_TRUE(root.Save(dir.File("c.xml")));
    const std::string text = dir.Read("c.xml");
    EXPECT_EQ(text, root.ToString());
    // rfind with position 0 tries the very start and nowhere else, which makes this a test for a
    // prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    XmlObject back;
    ASSERT_TRUE(back.Load(dir.File("c.xml")));
    EXPECT_EQ(back.GetDeclarationAttribute("encoding"), "UTF-8");
    EXPECT_EQ(back.ToString(), root.ToString());
}

TEST(XmlFileSave, MissingDirectoryGivesFalseAndCreatesNothing)
{
    ScratchDir dir;
    // Save doesn't create directories on the way, so the first missing one, "no", must still be
    // missing afterwards.
    EXPECT_FALSE(XmlObject(std::string("<a/>")).Save(dir.File("no/such/a.xml")));
    EXPECT_FALSE(fs::exists(dir.File("no")));
}

TEST(XmlFileRemoveRecord, RemovesOneRecord)
{
    ScratchDir dir;
    fs::copy_file(FilesFixture("records.xml"), dir.File("r.xml"));
    // Records are renumbered after a removal: with id 1 gone, id 2 is record 0 and id 3 is record
    // 1, which is why the next removal of record 1 takes the card.
    ASSERT_TRUE(XmlObject::RemoveRecord(dir.File("r.xml"), 0));
    XmlObject index;
    ASSERT_TRUE(index.Load(dir.File("r.xml"), false, true, -1));
    EXPECT_EQ(NamesAndIds(index), "board#2;card#3;");
    XmlObject first;
    ASSERT_TRUE(first.Load(dir.File("r.xml")));
    EXPECT_EQ(first.GetAttribute("id"), "2");

    ASSERT_TRUE(XmlObject::RemoveRecord(dir.File("r.xml"), 1));
    ASSERT_TRUE(index.Load(dir.File("r.xml"), false, true, -1));
    EXPECT_EQ(NamesAndIds(index), "board#2;");

    const std::string before = dir.Read("r.xml");
    // One record is left, so number 1 is past the end. The call fails and the file keeps its exact
    // bytes.
    EXPECT_FALSE(XmlObject::RemoveRecord(dir.File("r.xml"), 1));
    EXPECT_EQ(dir.Read("r.xml"), before);
    EXPECT_FALSE(XmlObject::RemoveRecord(dir.File("nosuch.xml"), 0));
}

TEST(XmlFileRemoveRecord, ScrambledFile)
{
    ScratchDir dir;
    XmlObject a(std::string("<a id='1'/>")), b(std::string("<b id='2'/>"));
    // Both records are joined first and scrambled in one call. Once the first is removed, the
    // second has to be readable from its new place at the start of the file.
    const std::string text = a.ToString() + b.ToString();
    std::string scrambled = text;
    // Works in place and gets no length, so the end of the text is the zero byte that data()
    // guarantees.
    Scramble(scrambled.data());
    dir.Write("r.dat", scrambled);
    ASSERT_TRUE(XmlObject::RemoveRecord(dir.File("r.dat"), 0, true));
    XmlObject left;
    ASSERT_TRUE(left.Load(dir.File("r.dat"), true));
    EXPECT_EQ(left.GetName(), "b");
    EXPECT_FALSE(left.Load(dir.File("r.dat"), true, false, 1));
}

namespace {

// Every row is filled with the mark's first character, so texts built from "a" and "b" differ
// throughout and a mix of the two can't pass for either. With 3000 children the row text alone is
// 300,000 bytes.
XmlObject BigElement(const std::string& mark, int children)
{
    XmlObject e;
    e.SetName("big");
    e.SetAttribute("mark", mark);
    XmlObject child;
    child.SetName("row");
    child.SetText(std::string(100, mark[0]));
    for (int i = 0; i < children; ++i)
        e.AddChild(child);
    return e;
}

}  // namespace

// Two processes saving one file over and over while a third reads it: every read and
// the final file hold one whole document, never a mix, a torn or an empty file.
TEST(XmlFileSave, ConcurrentSavesLeaveOneWholeFile)
{
    ScratchDir dir;
    const std::string path = dir.File("shared.xml");
    const XmlObject a = BigElement("a", 3000), b = BigElement("b", 3000);
    const std::string textA = a.ToString(), textB = b.ToString();
    // The file must exist before the writers start, or the reader's first look could find nothing
    // and count as bad.
    ASSERT_TRUE(a.Save(path));

    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            const XmlObject& mine = w == 0 ? a : b;
            bool ok = true;
            // Save stands on the left of && so that it still runs after an earlier failure.
            for (int i = 0; i < 40; ++i)
                ok = mine.Save(path) && ok;
            // Leaves the child at once: falling through would go on with the rest of the test, and
            // a normal exit would run handlers and flush buffers inherited from the parent.
            _exit(ok ? 0 : 1);
        }
    }
    int reads = 0, bad = 0, finished = 0;
    // -1 marks a writer that hasn't been collected yet.
    int status[2] = {-1, -1};
    while (finished < 2) {
        const std::string seen = dir.Read("shared.xml");
        ++reads;
        if (seen != textA && seen != textB)
            ++bad;
        // waitpid returns 0 while the writer still runs, and the mark is then put back. A
        // collected writer is skipped from then on, because its process id can't be waited for
        // twice.
        for (int w = 0; w < 2; ++w)
            if (status[w] == -1 && waitpid(writers[w], &status[w], WNOHANG) == 0)
                status[w] = -1;
        finished = (status[0] != -1) + (status[1] != -1);
    }
    for (int w = 0; w < 2; ++w)
        EXPECT_TRUE(WIFEXITED(status[w]) && WEXITSTATUS(status[w]) == 0) << "writer " << w;
    EXPECT_EQ(bad, 0) << "of " << reads << " reads";
    const std::string final = dir.Read("shared.xml");
    EXPECT_TRUE(final == textA || final == textB);
    XmlObject loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.ChildrenNamed("row").size(), 3000u);
    // One directory entry means that the saves left no helper file beside shared.xml.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}
