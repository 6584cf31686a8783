#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/packedblock.h"
#include "standins/sim/simdevicemodel.h"

// The server's management processor as a device model of the simulated machine. The
// channel-library stand-in reaches it as the device kTkrciDevice, one control request
// per library call (the wire below); it answers KVAP packets from the state its
// description block gives (docs/machine-format.md) and injects the faults it lists.

inline constexpr const char* kTkrciDevice = "/dev/tkrci";

// The wire between the stand-in library and the model.
namespace tkrciwire {
enum : std::uint32_t { kInitialize = 1, kCreate = 2, kSend = 3, kReceive = 4, kClose = 5 };
// Input of send, receive and close: the channel (send: the packet follows).
using ChannelBlock = PackedBlock<4>;
using Channel = PackedField<std::uint32_t, 0>;
// Output of every request: the library status and a value (create: the channel;
// send and receive: the bytes moved; receive: the packet follows).
using OutcomeBlock = PackedBlock<8>;
using Status = PackedField<std::uint32_t, 0>;
using Value = PackedField<std::uint32_t, 4>;
// Library statuses beyond the protocol's own 0, 20 and 21.
constexpr std::uint32_t kFailed = 1;
constexpr std::uint32_t kNoProcessor = 2;
constexpr std::uint32_t kBadHandle = 3;
constexpr std::uint32_t kBufferTooSmall = 4;
constexpr std::uint32_t kNotInitialized = 5;
}  // namespace tkrciwire

class ManagementProcessorModel : public SimDeviceModel {
public:
    void ParseLine(const DescriptionLine& line) override;
    void Finish(const DescriptionLine& blockStart) override;
    std::unique_ptr<DeviceChannel> Open(SimMachine& machine, const std::string& name) override;

    // One library call, under the machine's lock.
    std::uint32_t Call(SimMachine& machine, std::uint32_t code, const std::uint8_t* input, std::uint32_t inputSize,
                       std::uint8_t* output, std::uint32_t outputSize, std::uint32_t& returned);

    // For tests: the requests received (the latest 1000) and the state commands change.
    const std::deque<std::vector<std::uint8_t>>& Requests() const { return requests_; }
    const std::vector<std::uint8_t>& OwnEeprom() const { return eeprom_; }
    const std::string& AssetTag() const { return assetTag_; }
    std::uint32_t OpenChannels() const { return static_cast<std::uint32_t>(channels_.size()); }
    // How often the library asked for `code` (tkrciwire), failed calls included.
    std::uint32_t Calls(std::uint32_t code) const
    {
        const auto found = calls_.find(code);
        return found == calls_.end() ? 0 : found->second;
    }
    // Bytes of an I2C device's register file or EEPROM image.
    const std::vector<std::uint8_t>* I2cBytes(std::uint8_t engine, std::uint8_t address) const;

    struct Fault {
        std::string kind;
        std::uint32_t remaining = 0;
        std::uint16_t command = 0;  // 0: any
        std::uint32_t value = 0;    // reply-status: the status answered
        std::uint32_t skip = 0;     // occasions passed over before the first fault
    };

    struct I2cDevice {
        enum class Kind { Registers, Eeprom, Power } kind = Kind::Registers;
        std::vector<std::uint8_t> bytes;
        unsigned addressBytes = 1;  // EEPROMs: 1, or 2 for a wide address
        bool lowByteFirst = false;  // a wide address's byte order
        std::uint32_t pointer = 0;
        std::map<std::uint8_t, std::uint16_t> powerValues;  // command byte -> value
        std::uint32_t busy = 0, writePolls = 0, pendingPolls = 0, badChecksums = 0;
    };

    struct PlatDefRecord {
        std::uint8_t type = 0;
        std::uint16_t id = 0;
        std::size_t offset = 0, size = 0;  // in the table image
    };

private:
    std::uint32_t Send(SimMachine& machine, std::uint32_t channel, const std::uint8_t* packet, std::uint32_t size);
    std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& request);
    std::vector<std::uint8_t> AnswerGetStatus();
    std::vector<std::uint8_t> AnswerEeprom(const std::vector<std::uint8_t>& request, std::size_t size);
    std::vector<std::uint8_t> AnswerI2c(const std::vector<std::uint8_t>& request);
    std::vector<std::uint8_t> AnswerLoopback(const std::vector<std::uint8_t>& request);
    std::vector<std::uint8_t> AnswerLogin(const std::vector<std::uint8_t>& request);
    std::vector<std::uint8_t> AnswerIoBits(const std::vector<std::uint8_t>& request);
    std::vector<std::uint8_t> AnswerAssetTag(const std::vector<std::uint8_t>& request, std::size_t size);
    std::vector<std::uint8_t> AnswerPlatDef(const std::vector<std::uint8_t>& request);
    std::vector<std::vector<std::uint8_t>> AnswerXmlPart(const std::vector<std::uint8_t>& request);
    void Patch(std::vector<std::uint8_t>& reply, const std::vector<std::uint8_t>& request);
    bool TakeFault(const std::string& kind, std::uint16_t command, std::uint32_t* value = nullptr);
    I2cDevice& Device(const DescriptionLine& line);
    void ParseI2cLine(const DescriptionLine& line);
    // The image a line names, read at its first naming; charged to the description.
    const std::vector<std::uint8_t>& Image(const DescriptionLine& line, const std::string& name);
    void SetDeviceBytes(const DescriptionLine& line, I2cDevice& device, const std::vector<std::uint8_t>& bytes);
    void ParsePlatDefLine(const DescriptionLine& line);

    // Get Status.
    std::uint8_t major_ = 1, minor_ = 30, boardClass_ = 0, application_ = 0, statusFlag_ = 0;
    std::uint32_t generation_ = 2;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint8_t> ioBits_;  // (operation, index)
    std::uint32_t engines_ = 8;
    std::map<std::pair<std::uint8_t, std::uint8_t>, I2cDevice> devices_;  // (engine, address)
    std::map<std::string, std::vector<std::uint8_t>> images_;  // by path: a file named again is not read again
    std::vector<std::uint8_t> eeprom_ = std::vector<std::uint8_t>(128, 0);
    bool loopbackSet_ = false;
    std::uint32_t loopback_[6] = {};  // err, running, sent, recv, bad, discard
    struct Login {
        std::string user, password;
        std::uint32_t handle = 0, type = 0, mask = 0;
    };
    std::vector<Login> logins_;
    std::string assetTag_;
    std::uint32_t assetLock_ = 0;
    std::int32_t assetError_ = 0;
    std::uint32_t assetSupport_[3] = {1, 1, 1};  // feature, function, successful
    std::uint8_t platMajor_ = 1, platMinor_ = 0;
    std::vector<std::uint8_t> table_;  // header and records, as the processor keeps them
    std::vector<PlatDefRecord> records_;
    std::size_t listPage_ = 127;
    bool listLoops_ = false;
    std::deque<std::pair<std::uint32_t, std::string>> xmlReplies_;
    std::size_t xmlReplyText_ = 0;  // the scripted texts' bytes, as described
    std::vector<Fault> faults_;

    // The channels and their queued replies.
    bool initialized_ = false;
    std::uint32_t nextChannel_ = 1;
    std::map<std::uint32_t, std::deque<std::vector<std::uint8_t>>> channels_;
    std::map<std::uint16_t, std::vector<std::uint8_t>> lastReplies_;  // by command
    std::deque<std::vector<std::uint8_t>> requests_;
    std::map<std::uint32_t, std::uint32_t> calls_;  // by wire code
};
