#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/management/controller.h"
#include "interfaces/kvappacket.h"
#include "interfaces/tkrcientrypoints.h"

class XmlObject;

// The management-processor controller: I2C buses, the power PIC and the processor's
// EEPROM through packets of the channel library, set up from an XML description.
// Every operation opens its channel and closes it before it returns; a copy never
// shares an open channel.
class TavrinController : public I2CController {
public:
    static constexpr std::size_t kPacketBufferSize = 6144;
    static constexpr std::size_t kWorkBufferSize = 4096;
    static constexpr std::uint16_t kMaxRequest = kWorkBufferSize;
    // A diagnosis-channel exchange ends here at the latest, well inside the 300 s another
    // process waits for the semaphore it runs under.
    static constexpr std::uint64_t kExchangeLimitMs = 240000;
    // What one pass-through part may answer before it is refused.
    static constexpr std::size_t kMaxXmlReplies = 1024;
    static constexpr std::size_t kMaxXmlReplyText = 1024 * 1024;

    TavrinController();
    // Reads the description's attributes and looks the processor's I/O base up in the
    // PCI summary (throws std::runtime_error when the summary cannot be had).
    explicit TavrinController(const XmlObject& description);
    TavrinController(const TavrinController& other);
    TavrinController& operator=(const TavrinController& other);
    ~TavrinController() override;

    std::uint8_t ReadByte(std::uint8_t bus, std::uint8_t device, std::uint8_t reg) override;
    void WriteByte(std::uint8_t bus, std::uint8_t device, std::uint8_t value, std::uint8_t reg) override;
    bool IsDeviceInstalled(std::uint8_t bus, std::uint8_t device) override;

    // --- main channel and I2C (each takes the cross-process semaphore) ---
    virtual std::uint8_t I2CReadByte(std::uint8_t bus, std::uint8_t device, std::uint8_t reg);
    virtual std::uint16_t ReadPicBytes(std::uint8_t bus, std::uint8_t device, std::uint8_t command,
                                       std::uint8_t writeCount, std::uint8_t readCount);
    virtual void I2CWriteByte(std::uint8_t bus, std::uint8_t device, std::uint8_t reg, std::uint8_t value);
    virtual std::uint16_t GetIOBase() const { return ioBase_; }
    virtual void I2CRead16(std::uint8_t bus, std::uint8_t device, std::uint8_t reg, std::uint8_t* destination);
    virtual void I2CRead128(std::uint8_t bus, std::uint8_t device, bool upperHalf, std::uint8_t* destination);
    virtual void I2CWriteBytes(std::uint8_t bus, std::uint8_t device, std::uint8_t count, const std::uint8_t* source);
    virtual void I2CWriteReadBytes(std::uint8_t bus, std::uint8_t device, std::uint8_t* destination,
                                   const std::uint8_t* source, std::uint8_t readCount, std::uint8_t writeCount);
    virtual void WriteEepromBlock(const std::uint8_t* source);
    virtual void BmuInitialize();
    virtual void BmuOpen();
    // The caller's packet (its length field says its size, at most 4096) and a reply
    // buffer of `replySize` bytes, at least 4096.
    virtual void SendRawPacket(std::uint8_t* packet, std::uint8_t* reply, std::size_t replySize);
    virtual void ClearRequest();
    virtual void Close();
    virtual bool isEepromInstall(std::uint8_t bus, std::uint8_t device);
    // --- power-supply diagnosis channel (these run inside the caller's semaphore hold) ---
    virtual void PowerSupplyDiagnosisChannelOpen();
    // Throws PmrError when the library refuses, leaving the channel open.
    virtual void PowerSupplyDiagnosisChannelClose();
    // Library statuses of the last send and receive in sendStatus and receiveStatus.
    virtual void PowerSupplyDiagnosisSendReceivePacket(std::uint8_t* request, std::uint32_t sendSize,
                                                       std::uint32_t& sendStatus, std::uint8_t* reply,
                                                       std::uint32_t receiveMax, std::uint32_t& receiveStatus);
    virtual void PowerSupplyDiagnosisSendOnly(const std::uint8_t* packet);
    virtual void PowerSupplyDiagnosisReceiveOnly(std::uint8_t* buffer, std::uint32_t maximum);
    virtual void PowerSupplyDiagnosisWriteRead(std::uint8_t bus, std::uint8_t device, std::uint8_t* destination,
                                               const std::uint8_t* source, std::uint8_t readCount,
                                               std::uint8_t writeCount);
    virtual std::uint8_t PowerSupplyDiagnosisReadByte(std::uint8_t bus, std::uint8_t device, std::uint8_t reg);
    virtual void PowerSupplyDiagnosisWriteByte(std::uint8_t bus, std::uint8_t device, std::uint8_t reg,
                                               std::uint8_t value);

    // --- FRU data (each takes the semaphore and the channel) ---
    // The FRU description as XML text; empty when no FRU device answers.
    virtual std::string GetFruData(std::uint8_t bus, std::uint8_t device, bool lowByteFirst, const std::string& name,
                                   unsigned sectionSelector);
    virtual std::string GetMultiRecordFruData(std::uint8_t bus, std::uint8_t device, bool lowByteFirst,
                                              const std::string& name);
    virtual void GetMezzanineFruValues(std::uint8_t slot, std::vector<std::string>& values);

    // --- XML pass-through ---
    // Takes the semaphore and the channel; appends the answer to the command only.
    virtual void SendXmlPassThrough(const std::string& command, std::string& reply);
    // One part on the caller's open channel, which a bad STATUS answer closes.
    virtual void SendXmlPassThroughPart(const std::string& text, std::string& reply, std::uint16_t part);

    virtual bool IsPicChecksumValid(const std::uint8_t* reply) const;
    virtual bool IsResponseOk(const std::uint8_t* reply) const;

    void SendCommand();
    void GetIOBaseAddress();
    // Throws PmrError when bus selection has no port to write (no I/O base).
    void SetI2CBus(std::uint8_t bus);
    static std::string GetI2CStatusText(const std::uint8_t* reply);

    static std::uint8_t HexToNibble(const std::string& text);
    static std::uint8_t HexToByte(const std::string& text);
    static std::uint16_t HexToWord(const std::string& text);
    static std::uint32_t HexToDword(const std::string& text);

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override { return "TavrinController"; }
    Persistent* Clone() const override { return new TavrinController(*this); }

    // Read-only views for callers and tests.
    const std::string& PciId() const { return pciid_; }
    std::uint8_t Bus() const { return bus_; }
    std::uint8_t Register() const { return register_; }
    std::uint8_t Method() const { return method_; }
    std::uint8_t KeepMask() const { return keepMask_; }
    std::uint8_t BusBits(std::uint8_t bus) const { return bus < 8 ? busBits_[bus] : 0; }
    bool Slave() const { return slave_; }
    bool Isolate() const { return isolate_; }
    TkrCiHandle MainChannel() const { return mainChannel_; }
    TkrCiHandle DiagnosisChannel() const { return diagnosisChannel_; }
    const std::uint8_t* ReplyBuffer() const { return reply_.data(); }

private:
    void CopyMembers(const TavrinController& other);
    void UseOwnBuffers();
    // The frame of a main-channel I2C transaction: the reply's status word.
    std::uint32_t I2cTransaction(std::uint8_t bus, std::uint8_t device, std::uint8_t engine, const std::uint8_t* writes,
                                 std::uint8_t writeCount, std::uint8_t readCount);
    void BuildI2c(std::uint8_t device, std::uint8_t engine, const std::uint8_t* writes, std::uint8_t writeCount,
                  std::uint8_t readCount);
    std::uint32_t ReplyStatus() const;
    void Recreate(std::uint32_t& budget, const char* attempt);
    std::uint16_t RequestSize() const;
    // A diagnosis-channel I2C transaction after its retries: the reply's final status.
    // A pass-through part whose answers must end by `deadline` (wait-clock milliseconds).
    void SendXmlPart(const std::string& text, std::string& reply, std::uint16_t part, std::uint64_t deadline);
    // The failure of a transaction whose final status is not a success.
    [[noreturn]] static void FailDiagnosisTransfer(std::uint32_t status);
    std::uint32_t DiagnosisTransfer(std::uint8_t bus, std::uint8_t device, std::uint8_t* destination,
                                    const std::uint8_t* source, std::uint8_t readCount, std::uint8_t writeCount);

    std::uint16_t reserved_ = 0;
    std::array<std::uint8_t, kPacketBufferSize> request_{};
    std::array<std::uint8_t, kPacketBufferSize> reply_{};
    std::array<std::uint8_t, kWorkBufferSize> spare_{};
    std::uint8_t* requestPointer_ = nullptr;
    std::uint8_t* replyPointer_ = nullptr;
    std::size_t replyPointerSize_ = 0;
    std::uint16_t channelWord_ = 0;
    std::string pciid_;
    std::string secondText_;
    std::uint16_t ioBase_ = 0;
    std::uint8_t register_ = 0;
    std::uint8_t bus_ = 0;
    std::array<std::uint8_t, 8> busBits_{};
    bool slave_ = false;
    bool isolate_ = false;
    std::uint8_t method_ = 0;
    std::uint8_t keepMask_ = 0;
    std::array<std::array<std::uint8_t, kWorkBufferSize>, 3> work_{};
    TkrCiHandle mainChannel_ = nullptr;
    TkrCiHandle diagnosisChannel_ = nullptr;
};

// A failure of a controller operation: a PmrError completed from the error catalog.
[[noreturn]] void FailControllerOperation(const std::string& caption, const std::string& text = "");
