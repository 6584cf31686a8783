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
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/foundation/debuglog.h"
#include "common/platform/smbioswmiprovider.h"
#include "common/platform/windowsnamedsemaphore.h"
#include "common/platform/wmiprovider.h"
#include "common/smbios/smbiosdocument.h"
#include "platform/fakewaitclock.h"
#include "smbios_machine.h"
#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

void PlaceServerTable()
{
    PlaceDump(TestMachine(), ReadFile(TestDataDir() + "/SuperMicro-X9DBL.bin"), 0xF4000);
}

TEST(SmbiosDocument, IsBuiltOnceAndHandedOutAsCopies)
{
    InFreshProcess([] {
        PlaceServerTable();
        XmlObject first = GetSmbiosDocument();
        const std::string text = first.ToString();
        first.AddChild(XmlObject("<extra/>"));
        TestMachine().memory.clear();  // a second build would find nothing
        const XmlObject second = GetSmbiosDocument();
        std::vector<std::string> attributes;
        for (auto it = second.AttributesBegin(); it != second.AttributesEnd(); ++it)
            attributes.push_back(it->GetName() + "=" + it->GetValue());
        return Check(second.ToString() == text, "the second copy differs from the first") +
               Check(Records(second).size() == kServerTableRecords,
                     "records: " + std::to_string(Records(second).size())) +
               Check(attributes == std::vector<std::string>{
                                       "name=SMBIOS", "caption=SMBIOS Information",
                                       "description=System Management BIOS (or SMBIOS) reports various computer "
                                       "system attributes",
                                       "techDetail=1"},
                     "root attributes") +
               Check(second.GetValue("structure[@type='195']/property[@name='ServerSystemID']/@value", "none") ==
                         "none",
                     "no server id record in this table");
    });
}

TEST(SmbiosDocument, RequestsFromSeveralThreadsGetTheSameDocument)
{
    InFreshProcess([] {
        PlaceServerTable();
        std::vector<std::string> texts(4);
        std::vector<std::thread> threads;
        for (std::string& text : texts)
            threads.emplace_back([&text] { text = GetSmbiosXml(); });
        for (std::thread& t : threads)
            t.join();
        const XmlObject document(texts[0]);
        return Check(std::all_of(texts.begin(), texts.end(), [&](const std::string& t) { return t == texts[0]; }),
                     "the threads' texts differ") +
               Check(Records(document).size() == kServerTableRecords,
                     "records: " + std::to_string(Records(document).size()));
    });
}

TEST(SmbiosDocument, TheXmlTextIsWrittenToTheDebugFileWhileTheSwitchIsOn)
{
    InFreshProcess([] {
        PlaceServerTable();
        EnterScratchDirectory("smbios-xml");
        const std::string quiet = GetSmbiosXml();
        const bool writtenWhileOff = std::filesystem::exists("smbios.xml");
        SetDebugEnabled(1);
        const std::string text = GetSmbiosXml();
        std::ifstream file("smbios.xml");
        std::stringstream content;
        content << file.rdbuf();
        const XmlObject reparsed(text);
        return Check(!writtenWhileOff, "smbios.xml written while the switch is off") +
               Check(content.str() == text + "\n", "smbios.xml does not hold the text and a line end") +
               Check(text == quiet, "the two texts differ") +
               Check(reparsed.GetValue("structure[@#name='sysInfo']/property[@name='productName']/@value") ==
                         "X9DBL-3F/X9DBL-iF",
                     "product name from the reparsed text: " +
                         reparsed.GetValue("structure[@#name='sysInfo']/property[@name='productName']/@value"));
    });
}

TEST(SmbiosDocument, WithoutAHardwareDriverOnlyTheProviderIsAsked)
{
    InFreshProcess([] {
        TestMachine().kernelDriverPresent = false;
        PlaceServerTable();  // physical memory would give this table
        std::vector<uint8_t> table = Structure(1, 0x10, {1, 2, 0, 0}, {"Maker", "Box"});
        RegisterWmiProvider(kSmbiosWmiNamespace, kSmbiosWmiQuery, [table](std::vector<WmiObject>& results) {
            results.push_back({{"Size", WmiValue::Scalar(table.size())},
                               {"SMBiosData", WmiValue::Bytes(table)},
                               {"SmbiosMajorVersion", WmiValue::Scalar(2)},
                               {"SmbiosMinorVersion", WmiValue::Scalar(4)}});
            return 0u;
        });
        const XmlObject document = GetSmbiosDocument();
        return Check(Records(document).size() == 1, "records: " + std::to_string(Records(document).size())) +
               Check(PropertyNames(document).empty(), "entry-point properties on the provider's way") +
               Check(document.GetValue("structure[@#name='sysInfo']/property[@name='productName']/@value") == "Box",
                     "product name");
    });
}

TEST(SmbiosDocument, OnTheRealMachineWithoutFirmwareTablesTheDocumentIsTheBareRoot)
{
    if (std::filesystem::exists("/dev/mem") || std::filesystem::exists("/sys/firmware/dmi/tables/DMI"))
        GTEST_SKIP() << "this machine has a table to read";
    InFreshProcess([] {
        const XmlObject document = GetSmbiosDocument();
        return Check(document.GetName() == "structure", "root name") +
               Check(document.ChildrenBegin() == document.ChildrenEnd(), "children in a document without a table");
    });
}

TEST(SmbiosDocument, AHolderThatDiesDoesNotKeepTheLock)
{
    InFreshProcess([] {
        int ready[2];
        if (pipe(ready) != 0)
            return std::string("pipe failed\n");
        const pid_t holder = fork();
        if (holder == 0) {
            WindowsNamedSemaphore lock(kSmbiosMutexName, 0, true);
            const char held = 'x';
            (void)write(ready[1], &held, 1);
            pause();
            _exit(0);
        }
        char held = 0;
        const bool locked = read(ready[0], &held, 1) == 1;
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        PlaceServerTable();
        // Hangs here (and the test times out) if the dead holder kept the lock.
        return Check(locked, "the holder did not take the lock") +
               Check(Records(GetSmbiosDocument()).size() == kServerTableRecords, "document");
    });
}

// A holder that hangs makes a request fail after its minute, saying which lock; the
// request after the holder lets go builds the document.
TEST(SmbiosDocument, AHungHolderFailsTheRequestAfterAMinute)
{
    InFreshProcess([] {
        PlaceServerTable();
        FakeClock clock;
        ScopedClock scoped(&clock);
        std::string error;
        {
            WindowsNamedSemaphore hung(kSmbiosMutexName, 0, true);
            try {
                GetSmbiosDocument();
            } catch (const std::runtime_error& failure) {
                error = failure.what();
            }
        }
        return Check(error.find("\"legacy_smbios_mutex\" not obtained in 60 seconds") != std::string::npos,
                     "error: " + error) +
               Check(clock.now == 1000u + 60u * 1000u, "waited " + std::to_string(clock.now - 1000u) + " ms") +
               Check(Records(GetSmbiosDocument()).size() == kServerTableRecords, "document after the release");
    });
}

}  // namespace
