#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/kvappacket.h"
#include "interfaces/tkrcientrypoints.h"

// The management processor's channel interface: every command opens a channel of the
// channel library, exchanges one KVAP request and reply and closes the channel again,
// all under the cross-process semaphore "bmu_worp_semaphore". A default-constructed
// interface probes the channel and reads the firmware status, which decides whether
// the processor's ports are reached through I/O-bits packets.
class TavrinInterface {
public:
    // Failure statuses of our own, beside the library's: an exchange in which nothing
    // was sent, one whose replies were never accepted, and one that ran out of time.
    static constexpr std::uint32_t kNothingSent = 0xE0000001u;
    static constexpr std::uint32_t kNoAcceptedReply = 0xE0000002u;
    static constexpr std::uint32_t kDeadlinePassed = 0xE0000003u;
    // How long one exchange may hold the semaphore, well inside the 300 s that another
    // process waits for it.
    static constexpr std::uint64_t kExchangeBudgetMs = 240000;

    TavrinInterface();
    explicit TavrinInterface(std::uint16_t initValue);
    TavrinInterface(const TavrinInterface& other);
    TavrinInterface& operator=(const TavrinInterface& other);
    virtual ~TavrinInterface();

    std::uint32_t GetFirmwareMajor() const { return firmwareMajor_; }
    std::uint32_t GetFirmwareMinor() const { return firmwareMinor_; }
    std::uint32_t GetHardwareGeneration() const { return hardwareGeneration_; }
    bool HasIOBitsAccess() const { return ioBitsAccess_; }
    std::uint16_t GetInitValue() const { return initValue_; }
    TkrCiHandle GetChannelHandle() const { return channel_; }

    static bool LoadTkrciLib();
    bool checkbmudriver();
    bool TestIOBitsAccess();
    std::uint32_t OpenChannel();
    std::uint32_t CloseChannel();

    // One exchange of a packet type: the request's fixed length out, the reply's in.
    template <typename Reply, typename Request>
    std::uint32_t SendPacket(Reply& reply, const Request& request)
    {
        return Exchange(request.data(), request.size(), reply.data(), reply.size());
    }
    // The semaphore-guarded open, exchange and close.
    template <typename Reply, typename Request>
    std::uint32_t SendKVAPPacket(Reply& reply, const Request& request)
    {
        return GuardedExchange(request.data(), request.size(), reply.data(), reply.size());
    }

    // --- commands ---
    // Throws std::runtime_error when the exchange or the reply fails.
    void getBMU_Version(std::uint32_t& major, std::uint32_t& minor, std::uint8_t& application, std::uint8_t& boardClass,
                        std::uint32_t& generation, std::uint32_t& versionWord);
    bool GetStatusFlag();
    bool IsApplication4();
    bool IsApplication4Major2();
    bool IsFirmwareLevel126();
    bool IsFirmwareLevel128();

    // I/O bits; failures throw PmrError.
    std::uint8_t ReadIOBitsAccessByte(std::uint32_t operation, std::uint32_t index);
    void WriteIOBitsAccessByte(std::uint32_t operation, std::uint32_t index, std::uint8_t value);
    std::uint8_t ReadMemIdByte(std::uint32_t index);
    std::uint8_t ReadGpiPort(std::uint32_t offset, std::uint32_t base);
    std::uint8_t ReadPortOp10(std::uint32_t offset, std::uint32_t base);
    std::uint8_t ReadPortOp3(std::uint32_t offset, std::uint32_t base);
    void WriteGpoPort(std::uint32_t offset, std::uint32_t base, std::uint8_t value);
    void WritePortOp5(std::uint32_t offset, std::uint32_t base, std::uint8_t value);

    kvap::LoopbackReply TestNetworkLoopback(std::uint32_t mode, std::uint32_t packets);
    bool SetCLI_Configuration(std::uint8_t first, std::uint8_t second, std::uint8_t third, std::uint8_t fourth);
    // Throws std::invalid_argument for a name or password of more than 24 characters.
    bool LoginLogoutWithPassword(std::uint8_t action, const std::string& user, const std::string& password);
    bool ReadBMuEeprom(std::vector<std::uint8_t>& bytes);
    bool WriteBMuEeprom(const std::vector<std::uint8_t>& bytes);
    bool ResetFactoryDefaultsUsers();

    bool isDsEepromInstall(std::uint8_t bus, std::uint8_t device);
    bool ReadI2cByte(std::uint8_t device, std::uint8_t bus, std::uint8_t reg, std::uint8_t& value);
    // Throws std::invalid_argument for more than 32 bytes to write.
    bool I2cWriteReadByte(std::uint8_t bus, std::uint8_t device, const std::vector<std::uint8_t>& bytes,
                          std::uint8_t& value);
    bool I2cSendB4(std::uint8_t bus, std::uint8_t device);
    bool I2cSendA5CC(std::uint8_t bus, std::uint8_t device);
    bool I2cSendA5F0(std::uint8_t bus, std::uint8_t device);
    bool I2cSendA5(std::uint8_t bus, std::uint8_t device, std::uint8_t byte);
    bool I2cSend96(std::uint8_t bus, std::uint8_t device);
    std::uint8_t I2cQueryE1E1(std::uint8_t bus, std::uint8_t device);

    bool WriteAssetTagThrough_wOVA(const std::string& tag);
    // The tag read, or false.
    bool ReadAssetTagThrough_wOVA(std::string& tag);
    bool LockAssetTagThrough_wOVA(std::uint32_t lock);
    static bool IsWovaSupported();
    static bool IsUefiBootSupported();

    static std::string GetStatusMessage(std::uint32_t status);

    // --- platform definition ---
    std::uint32_t QuarnelSendCommand(const kvap::PlatDefRequest& request, kvap::PlatDefReply& reply);
    std::uint32_t QuarnelSendPacket(kvap::PlatDefRequest& request, kvap::PlatDefReply& reply);
    bool GetAPMLPlatDefTableData(std::uint8_t (&destination)[kvap::platdef::kHeaderSize]);
    bool GetAPMLDeviceRecordIDByType(std::uint8_t deviceType, std::vector<std::uint16_t>& ids);
    bool GetAPMLDeviceRecordIDByTypeAlt(std::uint8_t deviceType, std::vector<std::uint16_t>& ids);
    bool GetFanPWMDevicePlatDef(std::uint16_t recordId, std::uint8_t (&destination)[kvap::platdef::kRecordSize]);
    bool PatchFanPWMPlatDef(std::uint16_t recordId, std::uint8_t offset, std::uint8_t value);
    bool PatchFanPWMPlatDefBit(std::uint16_t recordId, std::uint8_t offset, std::uint8_t bit, bool set);

private:
    std::uint32_t Exchange(const std::uint8_t* request, std::uint32_t length, std::uint8_t* reply,
                           std::uint32_t replyLength);
    std::uint32_t GuardedExchange(const std::uint8_t* request, std::uint32_t length, std::uint8_t* reply,
                                  std::uint32_t replyLength);
    std::uint32_t SendPhase(const std::uint8_t* request, std::uint32_t length);
    std::uint32_t ReceivePhase(const std::uint8_t* request, std::uint8_t* reply, std::uint32_t replyLength);
    std::uint8_t PortRead(std::uint32_t operation, std::uint32_t index, std::uint32_t port);
    void PortWrite(std::uint32_t operation, std::uint32_t index, std::uint32_t port, std::uint8_t value);
    bool I2cSequence(std::uint8_t bus, std::uint8_t device, std::vector<std::uint8_t> bytes);
    template <typename Reply, typename Request, typename LogDetail>
    bool AssetTagExchange(Reply& reply, Request& request, const char* what, LogDetail&& logDetail);
    std::uint32_t PlatDefExchange(kvap::PlatDefRequest& request, kvap::PlatDefReply& reply);
    // One page of a walk: false when it failed its first try and all five retries.
    bool PlatDefExchangeRetried(kvap::PlatDefRequest& request, kvap::PlatDefReply& reply);
    bool Patch(std::uint16_t recordId, std::uint16_t kindOffset, std::uint8_t first, std::uint8_t second);
    bool CapabilityVersion(std::uint8_t& application, std::uint32_t& versionWord);
    // Application 4 on generation 4 or later always is; generation 3, and application 3
    // on a later one, by the version word (logging `wordNote` when given).
    bool FirmwareLevelAtLeast(std::uint32_t level, const char* wordNote);

    TkrCiHandle channel_ = nullptr;
    std::uint16_t initValue_ = 0;
    bool ioBitsAccess_ = false;
    std::uint32_t firmwareMajor_ = 0;
    std::uint32_t firmwareMinor_ = 0;
    std::uint32_t hardwareGeneration_ = 0;
};
