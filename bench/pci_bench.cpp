// Times the component's id command and a StatusRegTest on every bus device, through the
// exported interface, on two generated simulated machines: 16 and 256 buses of 32
// devices, one function each. The sibling library reads the machine JEXADIAGS_MACHINE
// names at every summary; configuration reads reach the selected machine through a
// backend that follows the selection. The replies are checked once before the timing.
// Each result carries its cost per function, and the complexity fit over the two sizes
// shows how the cost grows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/siblinglibrary.h"
#include "common/platform/devicechannel.h"
#include "common/testframework/exports.h"
#include "standins/devicebackends.h"
#include "standins/sim/simmachine.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDevicesPerBus = 32;

// Opens every device of whichever machine is selected now; channels opened once (the
// kernel driver's) follow later selections.
class MachineSwitch : public DeviceBackend {
public:
    void Select(std::shared_ptr<SimMachine> machine)
    {
        backend_ = std::make_shared<SimDeviceBackend>(std::move(machine));
        channels_.clear();
    }

    std::unique_ptr<DeviceChannel> Open(const std::string& name, uint32_t& error) override
    {
        error = 0;
        return std::make_unique<Forward>(*this, name);
    }

private:
    class Forward : public DeviceChannel {
    public:
        Forward(MachineSwitch& owner, std::string name) : owner_(owner), name_(std::move(name)) {}
        uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                         uint32_t& returned) override
        {
            returned = 0;
            uint32_t error = 0;
            DeviceChannel* channel = owner_.Channel(name_, error);
            return channel == nullptr ? error : channel->Control(code, input, inputSize, output, outputSize, returned);
        }

    private:
        MachineSwitch& owner_;
        std::string name_;
    };

    DeviceChannel* Channel(const std::string& name, uint32_t& error)
    {
        auto it = channels_.find(name);
        if (it == channels_.end())
            it = channels_.emplace(name, backend_->Open(name, error)).first;
        return it->second.get();
    }

    std::shared_ptr<DeviceBackend> backend_;
    std::map<std::string, std::unique_ptr<DeviceChannel>> channels_;
};

MachineSwitch& Switch()
{
    static const std::shared_ptr<MachineSwitch> machines = [] {
        auto created = std::make_shared<MachineSwitch>();
        SetDeviceBackend(created);
        return created;
    }();
    return *machines;
}

// A healthy function at every device of every bus: memory and I/O decoding on, no
// status bit set.
std::string Description(int buses)
{
    std::string text;
    for (int bus = 0; bus < buses; ++bus)
        for (int device = 0; device < kDevicesPerBus; ++device)
            text += FormatString("function %02x:%02x.0\n  bytes 0x00 86 80 %02x %02x 07 00 00 00\nend\n", bus, device,
                                 device, bus);
    return text;
}

// The description file of a machine of that many buses, written once per process.
std::string MachineFile(int buses)
{
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "pci-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary directory");
        return fs::path(pattern);
    }();
    const fs::path file = dir / ("buses-" + std::to_string(buses) + ".machine");
    if (!fs::exists(file))
        std::ofstream(file) << Description(buses);
    return file.string();
}

// The component with a callback that answers every event with nothing.
void InitializeComponent()
{
    static const bool done = [] {
        Initialize("<settings/>");
        SetCallback([](const char*) { return new char[1]{}; });
        FreeLastSetCallbackResult();
        return IsInitialized();
    }();
    if (!done)
        throw std::runtime_error("the component did not initialize");
}

std::string Execute(const std::string& command)
{
    const char* reply = ExecuteXMLCommand(command.c_str());
    std::string copy = reply != nullptr ? reply : "";
    FreeLastExecuteXMLCommandResult();
    return copy;
}

// Selects the machine for the summary and the configuration reads; the number of
// functions it has.
int SelectMachine(benchmark::State& state)
{
    const int buses = static_cast<int>(state.range(0));
    const std::string file = MachineFile(buses);
    setenv("JEXADIAGS_MACHINE", file.c_str(), 1);
    Switch().Select(LoadMachineDescription(file));
    InitializeComponent();
    return buses * kDevicesPerBus;
}

void ReportPerFunction(benchmark::State& state, int functions)
{
    state.SetComplexityN(functions);
    state.counters["functions"] = functions;
    state.counters["per_function"] =
        benchmark::Counter(functions, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The sibling library's part of id: the summary text of the whole machine.
void BM_PciSummary(benchmark::State& state)
{
    const int functions = SelectMachine(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(dvmGetPCISummary());
    ReportPerFunction(state, functions);
}

std::string RunTestCommand(int bus)
{
    return "<runTest device=\"pcibus" + std::to_string(bus) + "\" test=\"StatusRegTest\" loop=\"1\"/>";
}

// Whether an id finds one bus device per bus and every bus passes its StatusRegTest:
// checked once, so the timed loops hold nothing but the commands.
bool Discovers(benchmark::State& state, int buses)
{
    const XmlObject reply(Execute("<id/>"));
    if (reply.GetName() == "idResult" && std::distance(reply.ChildrenBegin(), reply.ChildrenEnd()) == buses)
        return true;
    state.SkipWithError(("unexpected id reply: " + reply.ToString().substr(0, 200)).c_str());
    return false;
}

bool AllPass(benchmark::State& state, int buses)
{
    for (int bus = 0; bus < buses; ++bus) {
        const std::string reply = Execute(RunTestCommand(bus));
        if (XmlObject(reply).GetAttribute("currentState", "") != "passed") {
            state.SkipWithError(("unexpected test reply: " + reply.substr(0, 200)).c_str());
            return false;
        }
    }
    return true;
}

void BM_Id(benchmark::State& state)
{
    const int functions = SelectMachine(state);
    if (!Discovers(state, static_cast<int>(state.range(0))))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(Execute("<id/>"));
    ReportPerFunction(state, functions);
}

// One StatusRegTest on each bus device, as a host runs it on every bus.
void BM_StatusRegTest(benchmark::State& state)
{
    const int functions = SelectMachine(state);
    const int buses = static_cast<int>(state.range(0));
    if (!Discovers(state, buses) || !AllPass(state, buses))
        return;
    std::vector<std::string> commands;
    for (int bus = 0; bus < buses; ++bus)
        commands.push_back(RunTestCommand(bus));
    for (auto _ : state)
        for (const std::string& command : commands)
            benchmark::DoNotOptimize(Execute(command));
    ReportPerFunction(state, functions);
}

}  // namespace

BENCHMARK(BM_PciSummary)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Id)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_StatusRegTest)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
