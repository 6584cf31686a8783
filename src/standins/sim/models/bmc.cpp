// The baseboard management controller of a simulated machine (see bmc.h and
// docs/machine-format.md for the block's lines).
#include "standins/sim/models/bmc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <linux/ipmi.h>
#include <sys/ioctl.h>

#include "interfaces/imbentrypoints.h"
#include "interfaces/packedblock.h"
#include "standins/linux/linuxipmidevice.h"
#include "standins/sim/descriptionline.h"
#include "standins/sim/simmachine.h"

namespace {

constexpr std::uint8_t kOemNetFunction = 0x36;
constexpr std::uint8_t kIndicatorCommand = 1, kRomVariableCommand = 2;
constexpr std::uint8_t kRomVariableRead = 4;
// The parts add up: the name starts at 3 and takes 9 bytes, so a whole request is 12 bytes long.
constexpr std::size_t kRomVariableRequest = 12, kRomVariableName = 9, kRomVariableNameAt = 3;
constexpr std::size_t kIndicatorRequest = 5;
constexpr std::uint8_t kInvalidCommand = 0xC1, kInvalidLength = 0xC7, kInvalidField = 0xCC;
constexpr std::uint8_t kNoSuchVariable = 1;
constexpr std::size_t kKeptRequests = 1000;
constexpr std::uint32_t kMaxBusy = 1000000;
constexpr std::size_t kMaxData = 1024;  // what a response record holds

std::uint8_t Byte(const DescriptionLine& line, std::size_t i)
{
    return static_cast<std::uint8_t>(line.Number(i, 0xFF));
}

// "0x6 0x1 20 81": a network function or completion code, a command, the data.
std::string Trace(std::uint8_t first, std::uint8_t second, const std::uint8_t* data, std::size_t length)
{
    std::string line = MachineTrace::Hex(first) + " " + MachineTrace::Hex(second);
    return length == 0 ? line : line + " " + MachineTrace::Bytes(data, static_cast<std::uint32_t>(length));
}

// The kernel's IPMI device in front of the controller: a send queues the answer, the
// wait says whether one is queued (at once: the simulated controller answers or stays
// silent, it is never late), the receive hands it out as the kernel does.
class BmcKernelChannel : public DeviceChannel {
public:
    BmcKernelChannel(SimMachine& machine, BmcModel& model) : machine_(machine), model_(model) {}

    uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t& returned) override
    {
        // Cleared first, so that a refusal, a send and a wait all report no output bytes.
        returned = 0;
        // Guards pending_ as well as the model, since a send and a receive may come from different
        // threads.
        std::lock_guard<std::recursive_mutex> guard(machine_.lock());
        if (code == IPMICTL_SEND_COMMAND && input != nullptr && inputSize == sizeof(ipmi_req))
            return Send(*static_cast<const ipmi_req*>(input));
        // The wait's argument is checked for its size but its value is not read, because the
        // answer is known at once: either something is queued or nothing will come.
        if (code == kIpmiWaitCode && input != nullptr && inputSize >= sizeof(uint32_t))
            return pending_.empty() ? ETIMEDOUT : 0;
        if (code == IPMICTL_RECEIVE_MSG_TRUNC && output != nullptr && outputSize == sizeof(ipmi_recv)) {
            const uint32_t error = Receive(*static_cast<ipmi_recv*>(output));
            // The size reported is that of the ipmi_recv block. The length of the message itself
            // goes back in the block's msg.data_len.
            if (error == 0)
                returned = outputSize;
            return error;
        }
        return EINVAL;
    }

private:
    // The message id and command are kept from the request because the model's answer carries
    // neither, and Receive has to hand both back so that the caller can match the answer to its
    // request.
    struct Pending {
        long id = 0;
        std::uint8_t command = 0;
        BmcModel::Answer answer;
    };

    // Returns 0 once the model has taken the request, even if it stays silent. The caller notices
    // silence only when the wait that follows reports ETIMEDOUT.
    uint32_t Send(const ipmi_req& request)
    {
        if (request.addr == nullptr || request.addr_len != sizeof(ipmi_system_interface_addr) ||
            (request.msg.data == nullptr && request.msg.data_len > 0))
            return EINVAL;
        // Copied out because request.addr is a plain byte pointer that promises no alignment for
        // the structure.
        ipmi_system_interface_addr to;
        std::memcpy(&to, request.addr, sizeof to);
        if (to.addr_type != IPMI_SYSTEM_INTERFACE_ADDR_TYPE || to.channel != IPMI_BMC_CHANNEL)
            return EINVAL;
        auto answer = model_.Ask(machine_, request.msg.netfn, request.msg.cmd, request.msg.data, request.msg.data_len);
        if (answer)
            pending_.push_back({request.msgid, request.msg.cmd, std::move(*answer)});
        return 0;
    }

    // All checks come before the queue is touched, so a call refused with EFAULT leaves the answer
    // at the front for the next attempt.
    uint32_t Receive(ipmi_recv& block)
    {
        if (pending_.empty())
            return EAGAIN;
        if (block.addr == nullptr || block.addr_len < static_cast<int>(sizeof(ipmi_system_interface_addr)) ||
            (block.msg.data == nullptr && block.msg.data_len > 0))
            return EFAULT;
        const Pending next = std::move(pending_.front());
        pending_.pop_front();
        const ipmi_system_interface_addr from{IPMI_SYSTEM_INTERFACE_ADDR_TYPE, IPMI_BMC_CHANNEL, 0};
        std::memcpy(block.addr, &from, sizeof from);
        block.addr_len = sizeof from;
        block.recv_type = IPMI_RESPONSE_RECV_TYPE;
        block.msgid = next.id;
        block.msg.netfn = next.answer.netFunction;
        block.msg.cmd = next.command;
        // The completion code first, then the data, cut to the room offered.
        std::vector<std::uint8_t> message{next.answer.completionCode};
        message.insert(message.end(), next.answer.data.begin(), next.answer.data.end());
        // With three data bytes the message is four long. If the caller offers room for two, it
        // gets the completion code and the first data byte, and data_len becomes 2. The answer has
        // left the queue by then, so the rest cannot be fetched.
        const std::size_t fits = std::min<std::size_t>(message.size(), block.msg.data_len);
        if (fits > 0)
            std::memcpy(block.msg.data, message.data(), fits);
        block.msg.data_len = static_cast<unsigned short>(fits);
        return 0;
    }

    SimMachine& machine_;
    BmcModel& model_;
    std::deque<Pending> pending_;
};

// The network function 0 is a placeholder: Ask overwrites it before the answer leaves the model.
BmcModel::Answer Plain(std::uint8_t completionCode, std::vector<std::uint8_t> data = {})
{
    return BmcModel::Answer{0, completionCode, std::move(data)};
}

}  // namespace

void BmcModel::ParseLine(const DescriptionLine& line)
{
    const std::string& key = line.words[0];
    // A lambda and not a value, so that words 1 and 2 are read only after the branch has checked
    // the word count; the "imb" line has no third word.
    auto keyOf = [&] { return Key{Byte(line, 1), Byte(line, 2)}; };
    if (key == "imb") {
        line.ExpectWords(2, 2);
        if (line.words[1] != "present" && line.words[1] != "absent")
            line.Fail("'imb' is present or absent, not " + QuoteWord(line.words[1]));
        imbPresent_ = line.words[1] == "present";
    } else if (key == "answer") {
        line.ExpectWords(4, 4 + kMaxData);
        // Repeated lines for one key queue up as successive answers, whereas a repeated busy,
        // wrong-netfn, short or indicator-stuck line replaces the earlier one.
        answers_[keyOf()].push_back(Listed{Byte(line, 3), line.HexBytes(4)});
    } else if (key == "busy") {
        line.ExpectWords(5, 5);
        busy_[keyOf()] = Busy{static_cast<std::uint32_t>(line.Number(3, kMaxBusy)), Byte(line, 4)};
    } else if (key == "wrong-netfn") {
        line.ExpectWords(4, 4);
        wrongNetFunction_[keyOf()] = Byte(line, 3);
    } else if (key == "short") {
        line.ExpectWords(4, 4);
        shortData_[keyOf()] = static_cast<std::size_t>(line.Number(3, kMaxData));
    } else if (key == "silent") {
        line.ExpectWords(3, 3);
        silent_.insert(keyOf());
    } else if (key == "rom-variable") {
        ReadRomVariableStatement(romVariables_, line);
    } else if (key == "indicator-stuck") {
        line.ExpectWords(3, 3);
        stuck_[Byte(line, 1)] = Byte(line, 2);
    } else {
        line.Fail("unknown key " + QuoteWord(key) + " in a bmc block");
    }
}

// Hands the block's variables to the machine, replacing any of the same name there. The values are
// moved out, so the emptied map is cleared, and from here on RomVariable reads the machine's copy.
void BmcModel::Attach(SimMachine& machine)
{
    for (auto& [name, variable] : romVariables_)
        machine.health.romVariables[name] = std::move(variable);
    romVariables_.clear();
}

std::unique_ptr<DeviceChannel> BmcModel::Open(SimMachine& machine, const std::string& name)
{
    if (name != kImbDevice || !imbPresent_)
        return nullptr;
    return std::make_unique<BmcKernelChannel>(machine, *this);
}

std::optional<std::uint8_t> BmcModel::Indicator(std::uint8_t type) const
{
    auto found = indicators_.find(type);
    if (found == indicators_.end())
        return std::nullopt;
    return found->second;
}

// Adds first and trims after, so the 1001st request pushes out the oldest one. A null data pointer
// is fine here only with a length of 0, which Ask makes sure of.
void BmcModel::Record(std::uint8_t netFunction, std::uint8_t command, const std::uint8_t* data, std::size_t length)
{
    requests_.push_back(Request{netFunction, command, std::vector<std::uint8_t>(data, data + length)});
    if (requests_.size() > kKeptRequests)
        requests_.pop_front();
}

// Faults are applied in a fixed order: silence, busy, then the computed answer, and last the
// network function and the cut. A silent key therefore uses up neither its busy count nor a listed
// answer, though the request is still recorded.
std::optional<BmcModel::Answer> BmcModel::Ask(SimMachine& machine, std::uint8_t netFunction, std::uint8_t command,
                                              const std::uint8_t* data, std::size_t length)
{
    if (data == nullptr)
        length = 0;
    Record(netFunction, command, data, length);
    const Key key{netFunction, command};
    if (silent_.count(key) != 0) {
        machine.trace().Write([&] { return "bmc " + Trace(netFunction, command, data, length) + " silent"; });
        return std::nullopt;
    }
    Answer answer;
    auto busy = busy_.find(key);
    // A busy answer takes the place of the computed one, so listed answers wait and an indicator
    // is not set. With "busy 6 1 2 C0" the first two such requests get the code and the third
    // reaches Compute.
    if (busy != busy_.end() && busy->second.remaining > 0) {
        --busy->second.remaining;
        answer = Plain(busy->second.code);
    } else {
        answer = Compute(machine, netFunction, command, data, length);
    }
    auto wrong = wrongNetFunction_.find(key);
    // An IPMI response carries the request's network function plus one, so 0x06 is answered with
    // 0x07 unless a wrong-netfn line says otherwise.
    answer.netFunction = wrong != wrongNetFunction_.end() ? wrong->second : static_cast<std::uint8_t>(netFunction + 1);
    auto cut = shortData_.find(key);
    // Shortens only: an answer already within the limit is not padded. The completion code lies
    // outside data and so survives a cut to 0.
    if (cut != shortData_.end() && answer.data.size() > cut->second)
        answer.data.resize(cut->second);
    machine.trace().Write([&] {
        return "bmc " + Trace(netFunction, command, data, length) + " = " +
               Trace(answer.netFunction, answer.completionCode, answer.data.data(), answer.data.size());
    });
    return answer;
}

// Listed answers come first, so a block can override even the built-in ROM-variable and indicator
// commands. A key that nothing covers gets the invalid-command code.
BmcModel::Answer BmcModel::Compute(SimMachine& machine, std::uint8_t netFunction, std::uint8_t command,
                                   const std::uint8_t* data, std::size_t length)
{
    if (auto listed = answers_.find({netFunction, command}); listed != answers_.end()) {
        // Copied, not moved, because the last answer stays in the list and is given again. The
        // front exists since ParseLine adds an answer whenever it makes a list. Answers A and B
        // thus give A, B, B and so on.
        Listed next = listed->second.front();
        if (listed->second.size() > 1)
            listed->second.pop_front();
        return Plain(next.completionCode, std::move(next.data));
    }
    if (netFunction == kOemNetFunction && command == kRomVariableCommand)
        return RomVariable(machine, data, length);
    if (netFunction == kOemNetFunction && command == kIndicatorCommand)
        return SetIndicator(data, length);
    return Plain(kInvalidCommand);
}

// Request: 4, the length asked (u16, low byte first), the name (9 bytes, zero-padded).
// Answer: 4, status, the value's whole length (u16, low byte first), then as much of the
// value as was asked.
BmcModel::Answer BmcModel::RomVariable(SimMachine& machine, const std::uint8_t* data, std::size_t length) const
{
    // This check must come first: the reads below use fixed offsets up to byte 11.
    if (length != kRomVariableRequest)
        return Plain(kInvalidLength);
    if (data[0] != kRomVariableRead)
        return Plain(kInvalidField);
    const std::size_t asked = LoadLittleEndian<std::uint16_t>(data + 1);
    const char* name = reinterpret_cast<const char*>(data + kRomVariableNameAt);
    const auto& variables = machine.health.romVariables;
    // The name may fill all 9 bytes without a terminating zero, hence the bounded length.
    auto found = variables.find(std::string(name, strnlen(name, kRomVariableName)));
    // A missing variable is not an IPMI error. The completion code is 0, and the status byte in
    // the data tells the caller.
    if (found == variables.end())
        return Plain(0, {kRomVariableRead, kNoSuchVariable, 0, 0});
    const std::vector<std::uint8_t>& value = found->second.value;
    std::vector<std::uint8_t> answer(4, 0);
    answer[0] = kRomVariableRead;
    // Gives the full length even when less was asked, so the caller can tell that the value was
    // cut. A 20-byte value asked for with 8 answers 12 bytes in all, with 20 in this field.
    StoreLittleEndian<std::uint16_t>(answer.data() + 2, static_cast<std::uint16_t>(value.size()));
    answer.insert(answer.end(), value.begin(), value.begin() + static_cast<long>(std::min(asked, value.size())));
    return Plain(0, std::move(answer));
}

// Request: LED type, 2, setting, 0, 0. Answer: LED type, return code, the LED's setting
// now, the setting asked.
BmcModel::Answer BmcModel::SetIndicator(const std::uint8_t* data, std::size_t length)
{
    if (length != kIndicatorRequest)
        return Plain(kInvalidLength);
    const std::uint8_t type = data[0], setting = data[2];
    auto stuck = stuck_.find(type);
    // A stuck LED ignores the request but still answers return code 0. If type 1 is stuck at 0 and
    // setting 2 is asked, the answer is 1, 0, 0, 2, and the caller must compare the last two bytes
    // to notice.
    const std::uint8_t now = stuck != stuck_.end() ? stuck->second : setting;
    indicators_[type] = now;
    return Plain(0, {type, 0, now, setting});
}

namespace {

// The variable exists for its initializer, which registers the model during static initialization,
// before a description naming a "bmc" block is read in main.
const bool registered = [] {
    RegisterSimDeviceModel("bmc", [](const DescriptionLine&) { return std::make_unique<BmcModel>(); });
    return true;
}();

}  // namespace
