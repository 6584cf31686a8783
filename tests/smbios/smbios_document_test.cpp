// The process-wide document. It is built once per process, so every scenario runs in a
// process of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/foundation/debuglog.h"
#include "common/platform/commandturn.h"
#include "common/platform/smbioswmiprovider.h"
#include "common/platform/windowsnamedsemaphore.h"
#include "common/platform/wmiprovider.h"
#include "common/smbios/smbiosdocument.h"
#include "smbios_machine.h"
#include "smbios_test_util.h"
#include "support/fakewaitclock.h"
#include "support/freshprocess.h"
#include "support/testmachine.h"

using namespace smbiostest;

namespace {

// Puts one known dump into the machine's memory at F4000h. Tests that use it can tell a complete
// document by its kServerTableRecords records.
void PlaceServerTable(SimMachine& machine)
{
    PlaceDump(machine, ReadFile(TestDataDir() + "/SuperMicro-X9DBL.bin"), 0xF4000);
}

// Changes the first copy and empties the machine's memory before asking again. The second document
// can equal the first text only if it comes from the kept one, untouched by the caller's change.
TEST(SmbiosDocument, IsBuiltOnceAndHandedOutAsCopies)
{
    InFreshProcess([] {
        const ScopedMachine machine(std::make_shared<SimMachine>());
        PlaceServerTable(*machine);
        XmlObject first = GetSmbiosDocument();
        // The text has to be taken before the extra child is added, as it stands for the unchanged
        // document.
        const std::string text = first.ToString();
        first.AddChild(XmlObject("<extra/>"));
        machine->memory.clear();  // a second build would find nothing
        const XmlObject second = GetSmbiosDocument();
        std::vector<std::string> attributes;
        for (auto it = second.AttributesBegin(); it != second.AttributesEnd(); ++it)
            attributes.push_back(std::string(it->GetName()) + "=" + std::string(it->GetValue()));
        EXPECT_EQ(second.ToString(), text) << "the second copy differs from the first";
        EXPECT_EQ(Records(second).size(), kServerTableRecords);
        EXPECT_EQ(attributes, (std::vector<std::string>{"name=SMBIOS", "caption=SMBIOS Information",
                                                        "description=System Management BIOS (or SMBIOS) reports "
                                                        "various computer system attributes",
                                                        "techDetail=1"}));
        // The second argument is the value returned when the path matches nothing, so "none" here
        // means that the document has no such record.
        EXPECT_EQ(second.GetValue("structure[@type='195']/property[@name='ServerSystemID']/@value", "none"), "none")
            << "no server id record in this table";
    });
}

// Starts four threads that may all be first to ask, then compares their texts. Equal texts alone
// could all be empty or cut short, so the record count is checked as well.
TEST(SmbiosDocument, RequestsFromSeveralThreadsGetTheSameDocument)
{
    InFreshProcess([] {
        const ScopedMachine machine(std::make_shared<SimMachine>());
        PlaceServerTable(*machine);
        // The vector gets its full size before the threads start, because each thread writes
        // through a reference to its own element and a reallocation would leave that reference
        // dangling.
        std::vector<std::string> texts(4);
        std::vector<std::thread> threads;
        for (std::string& text : texts)
            threads.emplace_back([&text] { text = GetSmbiosXml(); });
        // The texts may be read only after every join; before that a thread could still be writing
        // its own.
        for (std::thread& t : threads)
            t.join();
        const XmlObject document(texts[0]);
        for (const std::string& text : texts)
            EXPECT_EQ(text, texts[0]) << "the threads' texts differ";
        EXPECT_EQ(Records(document).size(), kServerTableRecords);
    });
}

TEST(SmbiosDocument, TheXmlTextIsWrittenToTheDebugFileWhileTheSwitchIsOn)
{
    InFreshProcess([] {
        const ScopedMachine machine(std::make_shared<SimMachine>());
        PlaceServerTable(*machine);
        // The file is looked up by a relative name, so the process moves to a directory of its own
        // first, where no earlier smbios.xml should decide the result.
        EnterScratchDirectory("smbios-xml");
        const std::string quiet = GetSmbiosXml();
        // Has to be asked before the switch goes on, since the next request writes the file.
        const bool writtenWhileOff = std::filesystem::exists("smbios.xml");
        SetDebugEnabled(1);
        // The document already exists from the quiet request, so this shows that the writing goes
        // with the request for the text and not with the build.
        const std::string text = GetSmbiosXml();
        std::ifstream file("smbios.xml");
        std::stringstream content;
        content << file.rdbuf();
        const XmlObject reparsed(text);
        EXPECT_FALSE(writtenWhileOff) << "smbios.xml written while the switch is off";
        EXPECT_EQ(content.str(), text + "\n") << "smbios.xml holds the text and a line end";
        EXPECT_EQ(text, quiet);
        EXPECT_EQ(reparsed.GetValue("structure[@#name='sysInfo']/property[@name='productName']/@value"),
                  "X9DBL-3F/X9DBL-iF");
    });
}

TEST(SmbiosDocument, WithoutAHardwareDriverOnlyTheProviderIsAsked)
{
    InFreshProcess([] {
        const ScopedMachine machine(std::make_shared<SimMachine>());
        machine->kernelDriverPresent = false;
        PlaceServerTable(*machine);  // physical memory would give this table
        // The field bytes 1 and 2 are string numbers for the maker and the product name, so the
        // product is "Box"; the zeros mean no string. The server table in memory has another
        // product name, which shows the source that was used.
        std::vector<uint8_t> table = Structure(1, 0x10, {1, 2, 0, 0}, {"Maker", "Box"});
        // The table is captured by value, so the callback owns its bytes however often and
        // whenever it is called.
        RegisterWmiProvider(kSmbiosWmiNamespace, kSmbiosWmiQuery, [table](std::vector<WmiObject>& results) {
            results.push_back({{"Size", WmiValue::Scalar(table.size())},
                               {"SMBiosData", WmiValue::Bytes(table)},
                               {"SmbiosMajorVersion", WmiValue::Scalar(2)},
                               {"SmbiosMinorVersion", WmiValue::Scalar(4)}});
            return 0u;
        });
        const XmlObject document = GetSmbiosDocument();
        EXPECT_EQ(Records(document).size(), 1u);
        EXPECT_TRUE(PropertyNames(document).empty()) << "entry-point properties on the provider's way";
        EXPECT_EQ(document.GetValue("structure[@#name='sysInfo']/property[@name='productName']/@value"), "Box");
    });
}

TEST(SmbiosDocument, OnTheRealMachineWithoutFirmwareTablesTheDocumentIsTheBareRoot)
{
    if (std::filesystem::exists("/dev/mem") || std::filesystem::exists("/sys/firmware/dmi/tables/DMI"))
        GTEST_SKIP() << "this machine has a table to read";
    // No simulated machine is set up here, so the request goes to the machine the test runs on;
    // hence the skip above when that one has a table.
    InFreshProcess([] {
        const XmlObject document = GetSmbiosDocument();
        EXPECT_EQ(document.GetName(), "structure");
        EXPECT_TRUE(document.ChildrenBegin() == document.ChildrenEnd()) << "children in a document without a table";
    });
}

// A child process takes the lock, reports through a pipe and is killed while holding it. The
// parent then asks for the document, which it can get only if the lock is free again.
TEST(SmbiosDocument, AHolderThatDiesDoesNotKeepTheLock)
{
    InFreshProcess([] {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            WindowsNamedSemaphore lock(kSmbiosMutexName, 0, true);
            // The byte is sent only after the lock's constructor has returned, so its arrival
            // tells the parent that the lock is held.
            const char held = 'x';
            (void)write(ready[1], &held, 1);
            // Keeps the child alive with the lock in hand until the signal arrives.
            pause();
            _exit(0);
        }
        char held = 0;
        const bool locked = read(ready[0], &held, 1) == 1;
        // SIGKILL cannot be caught, so no destructor in the child gets to release the lock.
        kill(holder, SIGKILL);
        // Waits until the child is really gone; without this the request could still meet a living
        // holder.
        waitpid(holder, nullptr, 0);
        const ScopedMachine machine(std::make_shared<SimMachine>());
        PlaceServerTable(*machine);
        // Hangs here (and the test times out) if the dead holder kept the lock.
        EXPECT_TRUE(locked) << "the holder did not take the lock";
        EXPECT_EQ(Records(GetSmbiosDocument()).size(), kServerTableRecords);
    });
}

// A holder that hangs makes a request fail after its minute, saying which lock; the
// request after the holder lets go builds the document.
TEST(SmbiosDocument, AHungHolderFailsTheRequestAfterAMinute)
{
    InFreshProcess([] {
        const ScopedMachine machine(std::make_shared<SimMachine>());
        PlaceServerTable(*machine);
        // The clock starts at 1000 ms and not at 0, so the checks measure the time that was added.
        // A wait of 60 seconds brings it to 61000 without the test taking a minute.
        FakeWaitClock clock{1000};
        const ScopedWaitClock scoped(&clock);
        std::string error;
        {
            // The inner block bounds the lock's life: its destructor releases it at the closing
            // brace, before the last request.
            WindowsNamedSemaphore hung(kSmbiosMutexName, 0, true);
            try {
                GetSmbiosDocument();
            } catch (const std::runtime_error& failure) {
                error = failure.what();
            }
        }
        EXPECT_NE(error.find("\"legacy_smbios_mutex\" not obtained in 60 seconds"), std::string::npos) << error;
        EXPECT_EQ(clock.now, 1000u + 60u * 1000u) << "the wait, from 1000 ms on the clock";
        // A failed request must not use up the single build; the same process still gets the full
        // document afterwards.
        EXPECT_EQ(Records(GetSmbiosDocument()).size(), kServerTableRecords) << "the document after the release";
    });
}

// While another holder keeps the lock, the readers of one command wait for it once: the
// first waits its minute, the others try once and fail at once with the same reason, and
// the command knows it could not have the document. The next command waits again, and a
// reader after the holder lets go has the document at once.
TEST(SmbiosDocument, ALockHeldElsewhereCostsOneWaitPerCommand)
{
    InFreshProcess([] {
        const ScopedMachine machine(std::make_shared<SimMachine>());
        PlaceServerTable(*machine);
        FakeWaitClock clock{1000};
        const ScopedWaitClock scoped(&clock);
        // Returns the reason of a failed request, or an empty string when the document was handed
        // out, so that outcomes can be compared as texts.
        const auto failure = [] {
            try {
                GetSmbiosDocument();
            } catch (const std::runtime_error& error) {
                return std::string(error.what());
            }
            return std::string();
        };
        // Held by pointer so that reset() can release the lock in the middle of the test.
        auto hung = std::make_unique<WindowsNamedSemaphore>(kSmbiosMutexName, 0, true);
        BeginCommandTurn();
        const std::string first = failure();
        EXPECT_NE(first.find("not obtained in 60 seconds"), std::string::npos) << first;
        // With the first reader these make 14. The clock must then stand at 61000 ms; a second
        // wait would already bring it to 121000.
        for (int reader = 0; reader < 13; ++reader)
            EXPECT_EQ(failure(), first) << "a later reader of the command";
        EXPECT_EQ(clock.now, 1000u + 60u * 1000u) << "one wait for the command's 14 readers";
        EXPECT_EQ(SmbiosFailureOfThisCommand(), first);
        // A new turn clears the remembered failure, so the next reader waits a full minute again
        // and the clock goes from 61000 to 121000 ms.
        BeginCommandTurn();
        EXPECT_EQ(SmbiosFailureOfThisCommand(), "") << "a new command starts clean";
        EXPECT_EQ(failure(), first) << "the next command";
        EXPECT_EQ(clock.now, 1000u + 120u * 1000u) << "the next command waits again";
        hung.reset();
        EXPECT_EQ(Records(GetSmbiosDocument()).size(), kServerTableRecords) << "the document after the release";
        // The clock still stands at 121000 ms, although no new turn was begun after the failure:
        // the remembered reason does not bar a reader once the lock is free.
        EXPECT_EQ(clock.now, 1000u + 120u * 1000u) << "no wait once the lock is free";
    });
}

}  // namespace
