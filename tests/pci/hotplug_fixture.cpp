/*
 * Gives each hot-plug test its surroundings and takes them down again: a scratch directory as
 * current directory, a simulated machine that writes a journal, a fake clock and a scripted
 * operator. The host callback and the sleep function are plain functions without an object, so
 * they reach the running test through shared variables that TearDown clears. A test puts a machine
 * in place first; the component is then made on first use, and its prompts travel through the
 * callback to the operator.
 */
#include "hotplug_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "common/foundation/systime.h"
#include "common/foundation/xmlobject.h"
#include "common/testframework/exports.h"
#include "testpaths.h"

namespace fs = std::filesystem;

namespace {

FakeWaitClock* activeClock = nullptr;
HotplugTest::Operator currentOperator;
std::vector<XmlObject> prompts;

// Anything but a prompt gets a null reply, as does an empty answer. A real answer goes back as a
// new[] block that includes the closing zero and is not released here.
char* HostCallback(const char* xml)
{
    XmlObject sent{std::string(xml)};
    if (sent.GetName() != "diagPrompt")
        return nullptr;
    // Recorded before the operator is asked, so an operator that calls Prompts() finds the current
    // question already counted.
    prompts.push_back(sent);
    const std::string value = currentOperator ? currentOperator(sent) : "";
    if (value.empty())
        return nullptr;
    XmlObject reply;
    reply.SetName("diagPromptReply");
    reply.SetAttribute("value", value);
    const std::string text = reply.ToString();
    char* block = new char[text.size() + 1];
    std::copy(text.c_str(), text.c_str() + text.size() + 1, block);
    return block;
}

void FakeSleep(std::int16_t ms)
{
    // Zero and negative pauses are dropped; a negative one would turn into a huge unsigned value.
    if (activeClock != nullptr && ms > 0)
        activeClock->Pause(static_cast<std::uint32_t>(ms));
}

std::string JournalPath()
{
    return (fs::current_path() / "journal.txt").string();
}

}  // namespace

void HotplugTest::SetUp()
{
    previousDir_ = fs::current_path();
    dir = fs::temp_directory_path() / ("pcitest-hotplug-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    std::ofstream("diagconfig.xml") << "<diagconfig><factory/></diagconfig>\n";
    activeClock = &clock;
    SetSleepFunction(&FakeSleep);
}

void HotplugTest::TearDown()
{
    // The component goes first, while machine, callback and clock still exist. The machine goes
    // before its journal's directory is deleted, and the directory is left before it is removed.
    if (GetTestComponent() != nullptr)
        Uninitialize(nullptr);
    currentOperator = nullptr;
    prompts.clear();
    SetSleepFunction(nullptr);
    activeClock = nullptr;
    machine_.reset();
    fs::current_path(previousDir_);
    fs::remove_all(dir);
}

void HotplugTest::UseMachine(const std::string& description)
{
    // Built before the old machine is dropped, so a description that throws leaves the old one in
    // place.
    auto machine = DescribedMachine(description);
    machine_.reset();
    fs::remove(JournalPath());
    machine->SetTrace(JournalPath());
    journalRead_ = 0;
    machine_.emplace(std::move(machine));
}

void HotplugTest::UseMachineFile(const std::string& name)
{
    std::ifstream in(TestSourceDir() + "/tests/machines/" + name);
    std::stringstream text;
    text << in.rdbuf();
    UseMachine(text.str());
}

SimMachine& HotplugTest::Machine() const
{
    if (!machine_)
        throw std::logic_error("no machine in place");
    return **machine_;
}

std::vector<ShpcSlotView> HotplugTest::Slots() const
{
    std::vector<ShpcSlotView> slots;
    for (const auto& controller : ShpcSlotViews(Machine()))
        slots.insert(slots.end(), controller.begin(), controller.end());
    return slots;
}

// Reads the journal from the top and skips the lines already handed out.
std::vector<std::string> HotplugTest::NewJournalLines()
{
    std::ifstream in(JournalPath());
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t n = 0; std::getline(in, line); ++n)
        if (n >= journalRead_)
            lines.push_back(line);
    journalRead_ += lines.size();
    return lines;
}

PCITestComponent& HotplugTest::Component()
{
    if (GetTestComponent() == nullptr) {
        Initialize("<settings/>");
        SetCallback(&HostCallback);
        FreeLastSetCallbackResult();
    }
    auto* component = dynamic_cast<PCITestComponent*>(GetTestComponent());
    if (component == nullptr)
        throw std::logic_error("no PCI component");
    return *component;
}

void HotplugTest::SetOperator(Operator answer)
{
    currentOperator = std::move(answer);
}

std::vector<XmlObject> HotplugTest::Prompts()
{
    return prompts;
}

std::string HotplugTest::ReadDataFile() const
{
    std::ifstream in(dir / "pcihotplug.xml");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void HotplugTest::WriteDataFile(const std::string& text) const
{
    std::ofstream(dir / "pcihotplug.xml") << text;
}

std::string ControllerMachine(const std::string& lines)
{
    return "device shpc\n  function 03:00.0\n  registers 0xfe8ff000\n" + lines + "end\n";
}
