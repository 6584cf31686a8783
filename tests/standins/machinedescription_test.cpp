/*
 * Feeds small texts and files to the machine description parser and checks the machine it builds
 * or the MachineFormatError it throws. Several tests share one pattern: parse, record a failure if
 * nothing was thrown, then look for the expected text in what(). They cover which line a fault is
 * charged to, how much of a word an error may quote, and limits on regions, functions, lines, dump
 * files and total memory. Others read accepted descriptions, inline or from files, and check the
 * contents of the resulting machine. Text given to DescribedMachine is reported under the name
 * test.machine.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include <cstdio>
#include <utility>

#include "interfaces/packedblock.h"
#include "machinefixture.h"
#include "standins/sim/descriptionline.h"

namespace {

struct BadDescription {
    const char* text;
    const char* message;  // expected in the error, with its line
};

// The line reported is the one holding the fault, with comments and blank lines counted, but a
// block without "end" is reported at the line that opens it. The first statement is special:
// "colour blue" there means the text is no machine description, while after a good line it is only
// an unknown key.
TEST(MachineDescription, RejectsFaultsWithTheirLine)
{
    // Several numbers sit just outside a bound. The region at 0x1000 of 0x100 bytes ends at
    // 0x10ff, so one at 0x10f0 overlaps it; 0x20 bytes from 0xff0 reach 0x1010, past the 0x1000
    // bytes of configuration space; 0x4000001 is one above 64 MB.
    const BadDescription cases[] = {
        {"colour blue\n", "test.machine:1: not a machine description"},
        {"kernel-driver present\ncolour blue\n", "test.machine:2: unknown key 'colour'"},
        {"# fine\n\nmemory 0x1000 0x10 fill\n", "test.machine:3: unknown memory option 'fill'"},
        {"function 00:1f.0\n  bogus 1\nend\n", "test.machine:2: unknown key 'bogus' in a function block"},
        {"function 00:1f.0\n read-only 4\n", "test.machine:1: 'function' block has no 'end'"},
        {"function 00:32.0\nend\n", "test.machine:1: '00:32.0' is not a PCI address"},
        {"function 00:1f.0\n reads 0x12 1\nend\n", "test.machine:2: 'reads' needs a dword-aligned offset"},
        {"function 00:1f.0\n read-only 0xff0 0x20\nend\n", "test.machine:2: span outside configuration space"},
        {"function 00:1f.0\n bytes 0 8g\nend\n", "test.machine:2: '8g' is not a hexadecimal byte"},
        {"memory 0x1000 0x100\nmemory 0x10f0 0x10\n", "test.machine:2: memory region overlaps another"},
        {"memory-bytes 0x1000 00\n", "test.machine:1: bytes outside every memory region"},
        {"port 0x80 3 0\n", "test.machine:1: port width is 1, 2 or 4"},
        {"port 0x80 1 0x100\n", "test.machine:1: '0x100' is above 255"},
        {"kernel-driver maybe\n", "test.machine:1: 'present' or 'absent' expected"},
        {"health-driver\n version 1 2\nend\n", "test.machine:2: 'version' takes 3 arguments"},
        {"health-driver\n table 351 0 0\nend\n", "test.machine:2: 'table' takes a data type, an index"},
        {"health-driver\n table 351 0x100 0 00\nend\n", "test.machine:2: '0x100' is above 255"},
        {"health-driver\n table 70000 * * 00\nend\n", "test.machine:2: '70000' is above 65535"},
        {"health-driver\n sdr-info\nend\n", "test.machine:2: 'sdr-info' needs at least one byte"},
        {"health-driver\n rom-variable\nend\n", "test.machine:2: 'rom-variable' takes a name"},
        {"health-driver\n rom-variable ABCDEFGHIJKLMNOP\nend\n",
         "test.machine:2: a variable name has 1 to 15 characters"},
        {"event-log\n entry 1 3 1\nend\n", "test.machine:2: 'entry' takes an id, a class, a code and a severity"},
        {"event-log\n entry 1 3 1 2 first 2026-13-01/00:00\nend\n", "test.machine:2: '2026-13-01/00:00' is not a time"},
        {"event-log\n entry 1 3 1 2\n entry 1 3 1 2\nend\n", "test.machine:3: entry 1 given twice"},
        {"event-log\n fail erase 0x87\nend\n", "test.machine:2: 'fail' names append, read, clear or rewrite"},
        {"health-driver\n led-spd 0x1000000 1\nend\n", "test.machine:2: '0x1000000' is above 16777215"},
        {"refuse kernel-driver 0x220008 0\n", "test.machine:1: 'refuse' needs a nonzero error"},
        {"refuse disk 1 2\n", "test.machine:1: 'refuse' names kernel-driver or health-driver"},
        {"registry-key \"SOFTWARE\\x\n", "test.machine:1: unterminated quote"},
        {"device warp-drive\nend\n", "test.machine:1: unknown device kind 'warp-drive'"},
        {"end\n", "test.machine:1: not a machine description"},
        {"port 0x80 1 0\nend\n", "test.machine:2: unknown key 'end'"},
        {"pci-dump\n00: 86 80\nend\n", "test.machine:2: configuration bytes without a function line"},
        {"pci-dump\n00:00.0 x\n00: 86 80\nend\n", "test.machine:3: a dump line holds 16 bytes"},
        {"pci-dump\n00:00.0 x\n\tControl: I/O+\nend\n", "test.machine:3: not a line of an lspci dump"},
        {"pci-dump\n00:00.0 x\n00: 86 80 00 00 00 00 00 00 00 00 00 00 00 00 00 zz\nend\n",
         "test.machine:3: 'zz' is not a hexadecimal byte"},
        {"pci-dump\n00:00.0 x\n08: 86 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00\nend\n",
         "test.machine:3: dump offset out of place"},
        {"pci-dump\n00:00.0 x\n00: 86 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\nend\n",
         "test.machine:3: a dump line holds 16 bytes"},
        {"pci-dump\n00:00.0 x\n00:00.0 y\nend\n", "test.machine:3: function 00:00.0 given twice"},
        {"pci-dump missing.lspci\n", "test.machine:1: cannot open"},
        {"memory 0 16 file /dev/zero\n", "test.machine:1: '/dev/zero' is larger than 16 bytes"},
        {"memory 0 0x4000001\n", "test.machine:1: '0x4000001' is above 67108864"},
    };
    for (const BadDescription& c : cases) {
        try {
            DescribedMachine(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const MachineFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what() << "\nfor: " << c.text;
        }
    }
}

// Error texts may reach other users (a log, a terminal): they show a short prefix of a
// word, never a whole line of whatever file was named.
TEST(MachineDescription, ErrorTextsQuoteOnlyAShortPrefixOfAWord)
{
    // A quoted word is cut after 16 characters, so "root:$6$saltsalt" is shown and the rest
    // becomes "...". Bytes outside ASCII turn into "?" one by one, which makes two for an accented
    // letter in UTF-8. The backslash between two question marks only keeps them and the quote
    // after them from being read as a trigraph; it is not part of the text.
    const BadDescription cases[] = {
        {"kernel-driver present\nroot:$6$saltsalt$hashhashhash:19000:0:99999:7:::\n",
         "test.machine:2: unknown key 'root:$6$saltsalt...'"},
        {"port 0x80 1 0x10000000000000000000000\n", "test.machine:1: '0x10000000000000...' is too large"},
        {"kernel-driver present\nfunction 00:1f.0\n \x01\xff\n", "test.machine:3: not a machine description"},
        {"kernel-driver present\nfunction 00:1f.0\n caption \"\xc3\xa9t\xc3\xa9\"\n bogus\xc3\xa9\nend\n",
         "test.machine:4: unknown key 'bogus?\?' in a function block"},
        // The device models quote as the reader does.
        {"device shpc\n function 0123456789abcdefhashhash\nend\n",
         "test.machine:2: not a function address: '0123456789abcdef...'"},
        {"device test-card\n 0123456789abcdefhash 0 1 64 0x10000\nend\n",
         "test.machine:2: unknown key '0123456789abcdef...' in a test-card block"},
        {"device test-card\n card 0 1 64 0x10000 bad\xc3\xa9\nend\n",
         "test.machine:2: unknown test-card fault 'bad?\?'"},
        {"device test-card\n card 0 1 64 0x10000 0123456789abcdefhash\nend\n",
         "test.machine:2: unknown test-card fault '0123456789abcdef...'"},
        {"health-driver\n rom-variable NAME 0123456789abcdefhash\nend\n",
         "test.machine:2: unknown rom-variable option '0123456789abcdef...'"},
        {"device management-processor\n i2c-busy 0x0000000000000000001 0x0000000000000000050 3\nend\n",
         "test.machine:2: no I2C device at engine '0x00000000000000...' address '0x00000000000000...'"},
    };
    for (const BadDescription& c : cases) {
        try {
            DescribedMachine(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const MachineFormatError& e) {
            const std::string said = e.what();
            EXPECT_NE(said.find(c.message), std::string::npos) << said << "\nfor: " << c.text;
            // Where a word of the cases contains "hash", it comes after the sixteenth character,
            // so finding it means that more than the prefix got out.
            EXPECT_EQ(said.find("hash"), std::string::npos) << said;
        }
    }
}

// A file named by mistake (or through a link on purpose) shows nothing of itself.
TEST(MachineDescription, FilesThatAreNoDescriptionAreNamedNotQuoted)
{
    TempPath secret("shadow");
    TempPath link("m.machine");
    {
        std::ofstream out(secret.path());
        out << "root:$y$j9T$SecretSalt$SecretHash:19000:0:99999:7:::\ndaemon:*:19000:0:99999:7:::\n";
    }
    // The parser is given the link's path, and that is the name the error must use, not the
    // target's.
    ASSERT_EQ(symlink(secret.path().c_str(), link.path().c_str()), 0);
    // The literal is split after \x7f because E is a hexadecimal digit and would be taken into the
    // escape.
    static const char kBinary[] =
        "\x7f"
        "ELF\x02\x01\x01\0\0Secret";
    const std::string binary(kBinary, sizeof kBinary - 1);
    // The empty entry stands for the text already in the file; the second one overwrites it with
    // the binary bytes.
    for (const std::string& text : {std::string(), binary}) {
        if (!text.empty()) {
            std::ofstream out(secret.path(), std::ios::binary | std::ios::trunc);
            out << text;
        }
        try {
            LoadMachineDescription(link.path());
            ADD_FAILURE() << "accepted";
        } catch (const MachineFormatError& e) {
            const std::string said = e.what();
            EXPECT_NE(said.find(link.path() + ":1: not a machine description"), std::string::npos) << said;
            EXPECT_EQ(said.find("Secret"), std::string::npos) << said;
            EXPECT_EQ(said.find("root"), std::string::npos) << said;
        }
    }
}

// Each region is bounded; so are their sum and number, the number of functions and of
// lines, so no description makes the process grow beyond a few hundred megabytes.
TEST(MachineDescription, BoundsWhatADescriptionAllocates)
{
    // One region more than the limit of 4096. They lie end to end, 16 bytes each, so neither an
    // overlap nor the size limit can be what refuses them.
    std::string regions;
    for (int i = 0; i <= 4096; ++i)
        regions += "memory " + std::to_string(i * 16) + " 16\n";
    std::string functions = "kernel-driver present\n";
    for (int i = 0; i <= 65536; ++i) {
        char address[32];
        std::snprintf(address, sizeof address, "%04x:%02x:%02x.%x", i / 65536, i / 256 % 256, i / 8 % 32, i % 8);
        functions += "function " + std::string(address) + "\nend\n";
    }
    // Two regions of 64 MB make 134217728 bytes, the limit itself; a third of a single byte goes
    // over it.
    const std::string big = "memory 0 0x4000000\nmemory 0x4000000 0x4000000\n";
    const std::pair<std::string, std::string> bounded[] = {
        {big + "memory 0x8000000 1\n", "test.machine:3: memory regions of more than 134217728 bytes in all"},
        {regions, "test.machine:4097: more than 4096 memory regions"},
        {functions, "test.machine:131074: more than 65536 PCI functions"},
        {std::string(1000001, '\n'), "test.machine:1000001: more than 1000000 lines"},
    };
    for (const auto& [text, message] : bounded) {
        try {
            DescribedMachine(text);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const MachineFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(DescribedMachine(big)->memory.size(), 2u);  // up to the bound is fine
}

// One budget bounds everything a description makes, each part charged before it is
// allocated: test cards' memory (4 KB a card), EEPROM images kept per address and the
// words of the lines, however the description spreads them.
TEST(MachineDescription, OneBudgetBoundsAllItMakes)
{
    TempPath image("image.bin");
    std::ofstream(image.path(), std::ios::binary) << std::string(64 * 1024, '\x5a');
    std::string cards = "device test-card\n";
    // 70000 cards at 4096 bytes are 286720000 bytes, above the budget of 268435456.
    for (int i = 0; i < 70000; ++i)
        cards += " card 0 1 64 0x10000\n";
    std::string eeproms = "device management-processor\n";
    // The counter is split into engine and address so that no pair repeats and each image is kept
    // separately. 5000 images of 65536 bytes would be 327680000 bytes, while 4096 of them already
    // fill the budget.
    for (int i = 0; i < 5000; ++i)
        eeproms += " i2c-eeprom " + std::to_string(i / 256) + " " + std::to_string(i % 256) + " " + image.path() + "\n";
    std::string words = "function 00:00.0\n reads 0";
    // Ten million words are only 20 MB of text; what breaks the budget is the memory each stored
    // word costs.
    for (int i = 0; i < 10000000; ++i)
        words += " 1";
    const std::string cases[] = {cards + "end\n", eeproms + "end\n", words + "\nend\n"};
    for (const std::string& text : cases) {
        try {
            DescribedMachine(text);
            ADD_FAILURE() << "accepted: " << text.substr(0, 40);
        } catch (const MachineFormatError& e) {
            // The search leaves out the line number, since that depends on where the budget runs
            // out.
            EXPECT_NE(std::string(e.what()).find(": the description makes more than 268435456 bytes in all"),
                      std::string::npos)
                << e.what();
        }
    }
    // Up to the budget all is made: regions of 128 MB and a card beside them.
    const auto m = DescribedMachine(
        "memory 0 0x4000000\nmemory 0x4000000 0x4000000\ndevice test-card\n card 0 1 64 0x10000000\nend\n");
    EXPECT_EQ(m->memory.size(), 2u);
}

// An image named again is not read again: here it is a pipe whose writer gives its bytes
// once, so a second reading would wait for a writer (one that brings nothing, after ten
// seconds, so that the test ends).
TEST(MachineDescription, AnImageNamedAgainIsReadOnce)
{
    TempPath fifo("image.fifo");
    ASSERT_EQ(mkfifo(fifo.path().c_str(), 0600), 0);
    // Opening a pipe for writing waits for a reader, so the writer needs a thread of its own
    // beside the parser.
    std::thread writer([&] {
        const int fd = open(fifo.path().c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const char bytes[16] = {1, 2, 3};
        EXPECT_EQ(write(fd, bytes, sizeof bytes), 16);
        close(fd);
    });
    std::string text = "device management-processor\n";
    // Two addresses, each named three times with the same image path: six statements for one
    // reading.
    for (int i = 0; i < 3; ++i)
        text += " i2c-eeprom 1 0x50 " + fifo.path() + "\n i2c-eeprom 1 0x51 " + fifo.path() + "\n";
    // Runs apart so that a second, waiting read can be noticed and released. The result is the
    // error text, or an empty string if the description was accepted.
    auto parse = std::async(std::launch::async, [&] {
        try {
            DescribedMachine(text + "end\n");
        } catch (const MachineFormatError& e) {
            return std::string(e.what());
        }
        return std::string();
    });
    writer.join();
    if (parse.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A non-blocking open for writing succeeds only if a reader has the pipe open or is
        // waiting to open it. Opening and closing it then gives that reader an end of file, and
        // the parser can finish.
        const int unblock = open(fifo.path().c_str(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0)
            close(unblock);
    }
    EXPECT_EQ(parse.get(), "");
}

// Every dump file named is read whole: however many lines name them, the reading stays
// bounded (a line naming a large file again would cost its whole length each time).
TEST(MachineDescription, BoundsWhatItsDumpFilesTogetherHold)
{
    TempPath filler("filler.lspci");
    {
        std::ofstream out(filler.path(), std::ios::binary);
        // 40 << 20 is 41943040 bytes: one reading stays under the limit of 67108864, two make
        // 83886080. The text is blanks, so it adds no function.
        out << std::string(40 << 20, ' ') << "\n";  // a description of nothing, 40 MB long
    }
    const std::string once = "pci-dump " + filler.path() + "\n";
    EXPECT_TRUE(DescribedMachine(once)->functions.empty());
    try {
        DescribedMachine(once + once);
        ADD_FAILURE() << "accepted";
    } catch (const MachineFormatError& e) {
        EXPECT_NE(std::string(e.what()).find("test.machine:2: dump files of more than 67108864 bytes in all"),
                  std::string::npos)
            << e.what();
    }
}

TEST(MachineDescription, ReadsEveryKindOfStatement)
{
    auto m = DescribedMachine(R"(# a small machine
kernel-driver present
pci-dump
  00:1f.0 ISA bridge: example  # comment-like text stays description
  00: 86 80 16 29 07 00 10 02 02 00 01 06 00 00 80 00
  10:  01  02 03 04 05 06 07 08 09 0a 0b 0c 0d 0E 0f 10  # blanks and a comment of our own
end
function 0000:00:1f.0
  read-only 0x00 4
  write1-clear 0x06 2
  reads 0x40 0x1 0x2
  bytes 0x100 aa bb
end
memory 0xf0000 0x10 fill 0xee read-only
memory-bytes 0xf0002 01 02
port 0xcf8 4 0x80000000
port 0x61 1 0x20 read-only
health-driver
  version 2 10 345
  slot 00:1c.0 3
end
refuse kernel-driver 0x220008 5
registry-key "SOFTWARE\Microsoft\Windows NT\CurrentVersion\WinPe"
)");
    // The dump and the later function block name the same address and end up in one function: the
    // dump gives its first bytes, the block adds access rules and the bytes at 0x100.
    const SimPciFunction& f = m->functions.at(PciAddress{0, 0, 0x1f, 0});
    EXPECT_EQ(f.config[0], 0x86);
    EXPECT_EQ(f.config[0x0b], 0x06);
    EXPECT_EQ(f.config[0x10], 0x01);
    // The row marked 10 starts at 0x10, so 0x1d is its fourteenth byte, written 0E; capital digits
    // are read too.
    EXPECT_EQ(f.config[0x1d], 0x0e);
    EXPECT_EQ(f.config[0x1f], 0x10);
    EXPECT_EQ(f.config[0x101], 0xbb);
    EXPECT_TRUE(f.readOnly[3] && !f.readOnly[4]);
    EXPECT_TRUE(f.writeOneToClear[7] && !f.writeOneToClear[8]);
    EXPECT_EQ(f.readSequences.at(0x40).size(), 2u);
    ASSERT_EQ(m->memory.size(), 1u);
    EXPECT_TRUE(m->memory[0].readOnly);
    EXPECT_EQ(m->memory[0].bytes[1], 0xee);
    // The memory-bytes statement at 0xf0002 puts 01 and 02 at indexes 2 and 3, while index 1 keeps
    // the fill. The region's read-only mark does not stop the description from setting its bytes.
    EXPECT_EQ(m->memory[0].bytes[3], 0x02);
    // A port value wider than a byte is stored byte by byte, low byte first: of 0x80000000 at
    // 0xcf8 the 0x80 lands at 0xcfb.
    EXPECT_EQ(m->ports.at(0xcfb), 0x80);
    EXPECT_EQ(m->readOnlyPorts.count(0x61), 1u);
    EXPECT_TRUE(m->health.present);
    EXPECT_EQ(m->health.build, 345);
    EXPECT_EQ(m->health.slots.at(PciAddress{0, 0, 0x1c, 0}), 3);
    EXPECT_EQ(m->refusals.at({"kernel-driver", 0x220008}), 5u);
    // The key is written in mixed case but kept in lower case, so it has to be looked up in lower
    // case.
    EXPECT_EQ(m->registryKeys.count("software\\microsoft\\windows nt\\currentversion\\winpe"), 1u);
}

// An inline dump ends as every block does, whatever blanks or comment follow its "end";
// what comes after it is read as statements again.
TEST(MachineDescription, AnInlineDumpEndsLikeEveryOtherBlock)
{
    // The last ending, "end#", checks that a comment needs no blank before it.
    for (const std::string end : {"end", "  end\t", "end  # the dump ends here", "end#"}) {
        auto m = DescribedMachine(
            "pci-dump\n  00:1f.0 ISA bridge: Root Port #1\n"
            "  00: 86 80 16 29 07 00 10 02 02 00 01 06 00 00 80 00\n" +
            end + "\nport 0x80 1 0x12\n");
        ASSERT_EQ(m->functions.count(PciAddress{0, 0, 0x1f, 0}), 1u) << end;
        EXPECT_EQ(m->functions.at(PciAddress{0, 0, 0x1f, 0}).config[0], 0x86) << end;
        EXPECT_EQ(m->ports.at(0x80), 0x12) << end;
    }
}

TEST(MachineDescription, LoadsRealDumpsFromFiles)
{
    auto m = DescribedMachine(
        "pci-dump ../data/pci/tree-fujitsu-p8010.lspci\npci-dump ../data/pci/cap-vendor-virtio.lspci\n");
    // 22 functions of one machine and 2 of the other (its decoded lines passed over).
    EXPECT_EQ(m->functions.size(), 24u);
    const SimPciFunction& host = m->functions.at(PciAddress{0, 0, 0, 0});
    uint8_t id[4];
    host.config.Read(0, id, sizeof id);
    EXPECT_EQ(LoadLittleEndian<uint32_t>(id), 0x2a008086u);
    EXPECT_EQ(host.config[0x2e], 0xf2);
    // lspci -xxxx shows extended space too.
    EXPECT_EQ(host.config[0x1c0], 0x00);
}

TEST(MachineDescription, LoadsFromAFile)
{
    TempPath file("m.machine");
    {
        // The inner scope closes the stream, so the text is in the file before it is loaded.
        std::ofstream out(file.path());
        out << "pci-dump " << TestDataDir("pci") << "/tree-fujitsu-p8010.lspci\nmemory 0 16\n";
    }
    auto m = LoadMachineDescription(file.path());
    EXPECT_EQ(m->functions.size(), 22u);
    EXPECT_THROW(LoadMachineDescription(file.path() + ".none"), MachineFormatError);
}

// A file that opens but cannot be read (a directory) is no empty description.
TEST(MachineDescription, RefusesFilesThatDoNotRead)
{
    TempPath file("m.machine");
    // The temporary path serves only to find a directory: cutting it at its last slash leaves the
    // one it lies in.
    const std::string directory = file.path().substr(0, file.path().rfind('/'));
    // A file can come in as the description itself, as a dump or as a memory image. Each of these
    // must notice that reading failed, since opening a directory for reading can succeed on Linux.
    EXPECT_THROW(LoadMachineDescription(directory), MachineFormatError);
    EXPECT_THROW(DescribedMachine("pci-dump " + directory + "\n"), MachineFormatError);
    EXPECT_THROW(DescribedMachine("memory 0 16 file " + directory + "\n"), MachineFormatError);
}

}  // namespace
