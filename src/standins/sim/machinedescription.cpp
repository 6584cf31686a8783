// Reads machine descriptions into SimMachine (the format: docs/machine-format.md).
#include <fstream>

#include "common/foundation/textutil.h"
#include "standins/sim/lspcidump.h"
#include "standins/sim/simmachine.h"

namespace {

// These names are both statement keys and the device names that a refuse statement accepts.
const char kKernelDriverName[] = "kernel-driver";
const char kHealthDriverName[] = "health-driver";

// Descriptions, dumps and memory images are small; a larger file (or a device that never
// ends) is a mistake.
constexpr std::size_t kMaxFileSize = std::size_t{64} << 20;
// What a description may make the process hold: its regions are allocated as they are
// read, so without a bound on their sum a description could exhaust the host.
constexpr std::size_t kMaxTotalMemory = std::size_t{128} << 20;
constexpr std::size_t kMaxMemoryRegions = 4096;  // each new region is checked against all
constexpr std::size_t kMaxIpmiDevices = 4096;
// Each dump file named is read whole, so lines naming large files again and again would
// cost without bound.
constexpr std::size_t kMaxDumpBytes = kMaxFileSize;

// Returns the whole file, refused when it is longer than limit. from is the statement that names
// the file and gives errors their line; it is null for the description itself, whose errors then
// carry no line number.
std::string ReadWholeFile(const std::string& path, const DescriptionLine* from, std::size_t limit = kMaxFileSize)
{
    // Throws on both paths, so the code below goes on only when the check before it passed.
    auto fail = [&](const std::string& message) {
        if (from != nullptr)
            from->Fail(message);
        throw MachineFormatError(message);
    };
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot open " + std::string(from != nullptr ? "" : "machine description ") + "'" + path + "'");
    // Read in pieces: a buffer of the whole limit would be zeroed at every load.
    std::string content;
    char piece[65536];
    // A short last read sets the stream's fail state but still counts its bytes in gcount, so the
    // count decides and not the stream. A file of 70000 bytes arrives as 65536, then 4464, then 0,
    // which ends the loop.
    while (in.read(piece, sizeof piece), in.gcount() > 0) {
        content.append(piece, static_cast<std::size_t>(in.gcount()));
        if (content.size() > limit)
            fail("'" + path + "' is larger than " + std::to_string(limit) + " bytes");
    }
    // A directory opens but does not read; neither it nor a half-read file is a description.
    if (in.bad())
        fail("cannot read '" + path + "'");
    return content;
}

// Runs the statements of a description in file order against one machine. next_ is the single
// cursor: Run takes a statement, and its handler may take further lines through Block or RawBlock,
// so reading goes on behind the block once it returns. Handlers change the machine at once, so a
// later statement sees what earlier ones made.
class DescriptionParser {
public:
    DescriptionParser(SimMachine& machine, std::vector<DescriptionLine> lines, std::string directory)
        : m_(machine), lines_(std::move(lines)), directory_(std::move(directory))
    {}

    void Run()
    {
        // A file whose first statement is none of ours is something else (a file named
        // by mistake, or on purpose): nothing of it is shown.
        const DescriptionLine* line = NextStatement();
        if (line != nullptr && HandlerOf(line->words[0]) == nullptr)
            line->Fail("not a machine description");
        for (; line != nullptr; line = NextStatement())
            Statement(*line);
    }

private:
    // The next line with words, tokenized; null at the end.
    const DescriptionLine* NextStatement()
    {
        // lines_ never changes size after construction, so the pointer returned stays valid while
        // a block reads on; Block needs that for its start line.
        while (next_ < lines_.size()) {
            DescriptionLine& line = lines_[next_++];
            line.budget = &budget_;
            line.Tokenize();
            if (!line.words.empty())
                return &line;
        }
        return nullptr;
    }

    // The statements of a block up to its "end"; fails at the end of the file.
    template <typename Handler>
    void Block(const DescriptionLine& start, Handler handle)
    {
        while (const DescriptionLine* line = NextStatement()) {
            if (line->words[0] == "end") {
                line->ExpectWords(1, 1);
                return;
            }
            handle(*line);
        }
        start.Fail(QuoteWord(start.words[0]) + " block has no 'end'");
    }

    // The raw lines of a block up to its "end".
    std::vector<DescriptionLine> RawBlock(const DescriptionLine& start)
    {
        std::vector<DescriptionLine> raw;
        while (next_ < lines_.size()) {
            DescriptionLine& line = lines_[next_++];
            // IsEnd and not a word comparison, because these lines are not tokenized here and go
            // to the dump reader raw.
            if (line.IsEnd())
                return raw;
            raw.push_back(line);
        }
        start.Fail(QuoteWord(start.words[0]) + " block has no 'end'");
    }

    std::string Resolve(const std::string& path) const
    {
        // With directory_ /data, rom.bin becomes /data/rom.bin, while /tmp/rom.bin stays as it is.
        return path.empty() || path[0] == '/' || directory_.empty() ? path : directory_ + "/" + path;
    }

    using Handler = void (DescriptionParser::*)(const DescriptionLine&);

    static Handler HandlerOf(const std::string& key)
    {
        // Built at the first call and shared by all parsers. Null for an unknown key lets Run and
        // Statement word their errors differently.
        static const std::map<std::string, Handler> handlers = {
            {"pci-dump", &DescriptionParser::PciDump},
            {"function", &DescriptionParser::Function},
            {"memory", &DescriptionParser::Memory},
            {"memory-bytes", &DescriptionParser::MemoryBytes},
            {"port", &DescriptionParser::Port},
            {kKernelDriverName, &DescriptionParser::KernelDriver},
            {kHealthDriverName, &DescriptionParser::HealthDriver},
            {"event-log", &DescriptionParser::EventLog},
            {"refuse", &DescriptionParser::Refuse},
            {"registry-key", &DescriptionParser::RegistryKey},
            {"device", &DescriptionParser::Device},
            {"ipmi-device", &DescriptionParser::IpmiDevice},
        };
        auto found = handlers.find(key);
        return found == handlers.end() ? nullptr : found->second;
    }

    void Statement(const DescriptionLine& line)
    {
        Handler handler = HandlerOf(line.words[0]);
        if (handler == nullptr)
            line.Fail("unknown key " + QuoteWord(line.words[0]));
        (this->*handler)(line);
    }

    void PciDump(const DescriptionLine& line)
    {
        line.ExpectWords(1, 2);
        if (line.words.size() == 2) {
            std::string path = Resolve(line.words[1]);
            const std::string content = ReadWholeFile(path, &line);
            // Written as a subtraction because dumpBytes_ never passes kMaxDumpBytes, so it cannot
            // wrap. The sum counts a file each time it is named.
            if (content.size() > kMaxDumpBytes - dumpBytes_)
                line.Fail("dump files of more than " + std::to_string(kMaxDumpBytes) + " bytes in all");
            dumpBytes_ += content.size();
            ReadLspciDumpFile(path, content, m_.functions);
        } else {
            ReadLspciDump(RawBlock(line), true, m_.functions);
        }
    }

    // OFFSET [COUNT] within configuration space.
    static std::pair<uint32_t, uint32_t> ConfigSpan(const DescriptionLine& line)
    {
        line.ExpectWords(2, 3);
        auto offset = static_cast<uint32_t>(line.Number(1, SimPciFunction::kConfigSize - 1));
        auto count = line.words.size() == 3 ? static_cast<uint32_t>(line.Number(2, SimPciFunction::kConfigSize)) : 1u;
        // Both numbers are bounded by now, so the sum cannot wrap. In 4096 bytes, offset 4094 with
        // count 2 ends exactly at the limit and count 3 is refused.
        if (count == 0 || offset + count > SimPciFunction::kConfigSize)
            line.Fail("span outside configuration space");
        return {offset, count};
    }

    void FunctionStatement(SimPciFunction& f, const DescriptionLine& line)
    {
        const std::string& key = line.words[0];
        if (key == "read-only" || key == "write1-clear") {
            auto [offset, count] = ConfigSpan(line);
            // The bits are only set here, so several lines for one function add up.
            auto& bits = key == "read-only" ? f.readOnly : f.writeOneToClear;
            for (uint32_t i = offset; i < offset + count; ++i)
                bits.set(i);
        } else if (key == "reads") {
            if (line.words.size() < 3)
                line.Fail("'reads' takes a dword offset and at least one value");
            auto offset = static_cast<uint32_t>(line.Number(1, SimPciFunction::kConfigSize - 4));
            if (offset % 4 != 0)
                line.Fail("'reads' needs a dword-aligned offset");
            auto& values = f.readSequences[offset];
            // A second reads line for the same offset replaces the first sequence instead of
            // extending it.
            values.clear();
            for (std::size_t i = 2; i < line.words.size(); ++i)
                values.push_back(static_cast<uint32_t>(line.Number(i, UINT32_MAX)));
        } else if (key == "bytes") {
            if (line.words.size() < 3)
                line.Fail("'bytes' takes an offset and at least one byte");
            auto offset = static_cast<uint32_t>(line.Number(1, SimPciFunction::kConfigSize - 1));
            std::vector<uint8_t> bytes = line.HexBytes(2);
            if (offset + bytes.size() > SimPciFunction::kConfigSize)
                line.Fail("bytes beyond configuration space");
            std::copy(bytes.begin(), bytes.end(), f.config.Writable(offset, static_cast<uint32_t>(bytes.size())));
        } else if (key == "caption") {
            line.ExpectWords(2, 2);
            f.caption = line.words[1];
        } else if (key == "slot") {
            line.ExpectWords(2, 2);
            f.slot = static_cast<uint32_t>(line.Number(1, 255));
        } else if (key == "refuse") {
            line.ExpectWords(2, 2);
            f.refusal = static_cast<uint32_t>(line.Number(1, UINT32_MAX));
            if (f.refusal == 0)
                line.Fail("'refuse' needs a nonzero error");
        } else {
            line.Fail("unknown key " + QuoteWord(key) + " in a function block");
        }
    }

    void Function(const DescriptionLine& line)
    {
        line.ExpectWords(2, 2);
        // An address already known, for instance from a dump, is opened again, so the block
        // changes that function and keeps what it does not mention.
        SimPciFunction& f = FunctionAt(m_.functions, line.Address(1), line);
        Block(line, [&](const DescriptionLine& inner) { FunctionStatement(f, inner); });
    }

    void Memory(const DescriptionLine& line)
    {
        // The limit of six words leaves three for options: read-only together with either fill or
        // file and its argument, but not fill and file at once.
        line.ExpectWords(3, 6);
        SimMemoryRegion region;
        region.base = line.Number(1);
        uint64_t length = line.Number(2, kMaxFileSize);
        // Unsigned addition wraps: base 0xFFFFFFFFFFFFF000 with length 0x1000 gives 0, which is
        // below the base and is refused.
        if (length == 0 || region.base + length < region.base)
            line.Fail("empty or wrapping memory region");
        if (m_.memory.size() == kMaxMemoryRegions)
            line.Fail("more than " + std::to_string(kMaxMemoryRegions) + " memory regions");
        // A region is at most 64 MiB by the limit above, so two full ones reach the 128 MiB total
        // and one byte more fails.
        if (length > kMaxTotalMemory - memoryTotal_)
            line.Fail("memory regions of more than " + std::to_string(kMaxTotalMemory) + " bytes in all");
        // Charged and checked before the allocation, so a refused region never takes its memory.
        line.Charge(static_cast<std::size_t>(length));
        region.bytes.assign(static_cast<std::size_t>(length), 0);
        for (std::size_t i = 3; i < line.words.size(); ++i) {
            const std::string& word = line.words[i];
            if (word == "read-only") {
                region.readOnly = true;
            } else if (word == "fill" && i + 1 < line.words.size()) {
                region.bytes.assign(region.bytes.size(), static_cast<uint8_t>(line.Number(++i, 0xFF)));
            } else if (word == "file" && i + 1 < line.words.size()) {
                // The region's size is the read limit, which keeps the copy below within bounds. A
                // shorter file leaves the remaining bytes zero.
                std::string content = ReadWholeFile(Resolve(line.words[++i]), &line, region.bytes.size());
                std::copy(content.begin(), content.end(), region.bytes.begin());
            } else {
                line.Fail("unknown memory option " + QuoteWord(word));
            }
        }
        // The strict comparisons let regions touch, as when one ends at 0x2000 and another begins
        // there.
        for (const SimMemoryRegion& other : m_.memory) {
            if (region.base < other.end() && other.base < region.end())
                line.Fail("memory region overlaps another");
        }
        // Added before the move, which takes the bytes out of region.
        memoryTotal_ += region.bytes.size();
        m_.memory.push_back(std::move(region));
    }

    void MemoryBytes(const DescriptionLine& line)
    {
        if (line.words.size() < 3)
            line.Fail("'memory-bytes' takes an address and at least one byte");
        uint64_t address = line.Number(1);
        std::vector<uint8_t> bytes = line.HexBytes(2);
        // Looks among the regions read so far, so the memory statement has to come before its
        // memory-bytes.
        SimMemoryRegion* region = m_.RegionOf(address, bytes.size());
        if (region == nullptr)
            line.Fail("bytes outside every memory region");
        std::copy(bytes.begin(), bytes.end(),
                  region->bytes.begin() + static_cast<std::ptrdiff_t>(address - region->base));
    }

    void Port(const DescriptionLine& line)
    {
        line.ExpectWords(4, 5);
        auto port = static_cast<uint32_t>(line.Number(1, 0xFFFF));
        auto width = static_cast<uint32_t>(line.Number(2, 4));
        if (width != 1 && width != 2 && width != 4)
            line.Fail("port width is 1, 2 or 4");
        // Port 0xFFFC with width 4 ends exactly at 0x10000; 0xFFFD does not fit.
        if (port + width > 0x10000)
            line.Fail("port span beyond 0xffff");
        // Width 4 is treated apart because shifting a 32-bit 1 by 32 is undefined; widths 1 and 2
        // give limits of 255 and 65535.
        auto value = static_cast<uint32_t>(line.Number(3, width == 4 ? UINT32_MAX : (1u << (8 * width)) - 1));
        bool readOnly = line.words.size() == 5;
        if (readOnly && line.words[4] != "read-only")
            line.Fail("unknown port option " + QuoteWord(line.words[4]));
        for (uint32_t i = 0; i < width; ++i) {
            // Low byte first: port 0x70 with width 2 and value 0x1234 holds 0x34 at 0x70 and 0x12
            // at 0x71. A later statement for the same port overwrites the byte, but an earlier
            // read-only mark stays.
            m_.ports[port + i] = static_cast<uint8_t>(value >> (8 * i));
            if (readOnly)
                m_.readOnlyPorts.insert(port + i);
        }
    }

    static bool Presence(const DescriptionLine& line)
    {
        line.ExpectWords(2, 2);
        if (line.words[1] != "present" && line.words[1] != "absent")
            line.Fail("'present' or 'absent' expected");
        return line.words[1] == "present";
    }

    void KernelDriver(const DescriptionLine& line) { m_.kernelDriverPresent = Presence(line); }

    // Comes in two forms: with present or absent it is a single line, and bare it means present
    // and opens a block that runs to its end.
    void HealthDriver(const DescriptionLine& line)
    {
        if (line.words.size() > 1) {
            m_.health.present = Presence(line);
            return;
        }
        m_.health.present = true;
        Block(line, [&](const DescriptionLine& inner) { ReadHealthStatement(m_.health, inner); });
    }

    void EventLog(const DescriptionLine& line)
    {
        Block(line, [&](const DescriptionLine& inner) { ReadEventLogStatement(m_.health.eventLog, inner); });
    }

    void Refuse(const DescriptionLine& line)
    {
        line.ExpectWords(4, 4);
        const std::string& device = line.words[1];
        if (device != kKernelDriverName && device != kHealthDriverName)
            line.Fail("'refuse' names kernel-driver or health-driver");
        auto code = static_cast<uint32_t>(line.Number(2, UINT32_MAX));
        auto error = static_cast<uint32_t>(line.Number(3, UINT32_MAX));
        if (error == 0)
            line.Fail("'refuse' needs a nonzero error");
        // Keyed by device and code, so a repeated pair keeps the last error.
        m_.refusals[{device, code}] = error;
    }

    void RegistryKey(const DescriptionLine& line)
    {
        line.ExpectWords(2, 2);
        m_.registryKeys.insert(AsciiLower(line.words[1]));
    }

    void Device(const DescriptionLine& line)
    {
        if (line.words.size() < 2)
            line.Fail("'device' takes a kind");
        std::unique_ptr<SimDeviceModel> model = CreateSimDeviceModel(line.words[1], line);
        if (!model)
            line.Fail("unknown device kind " + QuoteWord(line.words[1]));
        // The order matters: the model reads its block, Finish runs once no more lines can follow,
        // and Attach gets the machine only then. Ownership moves to the machine last, because
        // model is null after the move.
        Block(line, [&](const DescriptionLine& inner) { model->ParseLine(inner); });
        model->Finish(line);
        model->Attach(m_);
        m_.models.push_back(std::move(model));
    }

    void IpmiDevice(const DescriptionLine& line)
    {
        line.ExpectWords(3, 3);
        if (line.words[1].empty())
            line.Fail("an IPMI device needs a name");
        if (m_.ipmiDevices.size() == kMaxIpmiDevices)
            line.Fail("more than " + std::to_string(kMaxIpmiDevices) + " IPMI devices");
        m_.ipmiDevices.emplace_back(line.words[1], static_cast<uint16_t>(line.Number(2, 0xFFFF)));
    }

    SimMachine& m_;
    // The lines in lines_ point at this budget, so it is one sum for the whole description.
    DescriptionBudget budget_;
    std::size_t dumpBytes_ = 0;  // read from dump files so far
    std::vector<DescriptionLine> lines_;
    std::size_t next_ = 0;
    std::string directory_;
    std::size_t memoryTotal_ = 0;
};

std::string DirectoryOf(const std::string& path)
{
    // machine.txt gives ., dir/machine.txt gives dir, and /machine.txt gives /, where cutting at
    // the slash would leave an empty string.
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::shared_ptr<SimMachine> ParseMachineDescription(const std::string& name, const std::string& content,
                                                    const std::string& directory)
{
    // Runs before the split, so a binary file is refused before any line is made from it.
    ExpectDescriptionText(name, content);
    auto machine = std::make_shared<SimMachine>();
    DescriptionParser(*machine, SplitLines(name, content), directory).Run();
    return machine;
}

std::shared_ptr<SimMachine> LoadMachineDescription(const std::string& path)
{
    // The path serves as the name in error texts, and its directory is where relative file names
    // in the description start.
    return ParseMachineDescription(path, ReadWholeFile(path, nullptr), DirectoryOf(path));
}

std::shared_ptr<SimMachine> LoadMachine(const std::string& path, const char* tracePath)
{
    std::shared_ptr<SimMachine> machine = LoadMachineDescription(path);
    if (tracePath != nullptr) {
        machine->SetTrace(tracePath);
        // SetTrace's outcome is read from enabled(). The description is parsed first, so a bad one
        // fails before the journal is opened.
        if (!machine->trace().enabled())
            throw MachineFormatError(std::string("cannot open the journal '") + tracePath + "'");
    }
    return machine;
}
