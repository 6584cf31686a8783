#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "common/testframework/device.h"
#include "interfaces/quorvelentrypoints.h"

class TestComponent;

// The factory test card, reached only through its driver library. Before every
// description and test run the card is opened again and its configuration block read
// afresh; nothing closes it after a run.
class QUORVEL : public Device {
public:
    using ConfigBlock = std::array<std::uint8_t, quorvel::kConfigBlockSize>;

    QUORVEL();
    QUORVEL(const QUORVEL& other);
    explicit QUORVEL(const std::string& name);
    // Closes the card when this device was the last to hold it open; the last card
    // device to go unloads and cleans up the driver library.
    ~QUORVEL() override;

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override { return "QUORVEL"; }
    Persistent* Clone() const override { return new QUORVEL(*this); }
    std::string GetDeviceType() const override { return "QUORVELTESTCARD"; }
    void Initialize() override;
    void Uninitialize() override {}
    void DoID(XmlObject& element, bool catalog) override;

    virtual void QUORVELOpenDevices();
    virtual void QUORVELCloseDevices();
    // The low byte of the card index when the card is open, else 255.
    virtual std::uint8_t GetCardIndex() const;

    // Not used by the system; each logs its line and answers 0.
    virtual std::int32_t TELVARAllocSlaveMemory(std::uint8_t index);
    virtual std::int32_t QUORVELAllocUserMemory(std::uint8_t index, std::int32_t size, void* memory);
    virtual void TELVARFreeSlaveMemory(void* memory);
    virtual std::int32_t QUORVELFreeUserMemory(std::uint8_t index, void* memory, std::int32_t size);
    virtual std::int32_t QUORVELConfigureMaster(std::uint8_t index, void* settings);
    virtual std::int32_t QUORVELConfigureSlave(std::uint8_t index, void* settings);
    virtual std::int32_t QUORVELMasterCycle(std::uint8_t index, void* cycle);
    virtual std::int32_t QUORVELSpareOperation();
    virtual std::int32_t QUORVELPowerUpInitCycle(std::uint8_t index);
    virtual std::int32_t QUORVELInterruptTest(std::uint8_t index, std::int32_t value);
    virtual std::int32_t QUORVELSetLocal(std::uint8_t index);

    // Copies the configuration block to `destination` when the card is open; the index
    // is not used.
    void CopyConfigBlock(std::uint8_t index, ConfigBlock& destination) const;

    std::int32_t GetBus() const { return bus_; }
    std::int32_t GetSlot() const { return slot_; }
    std::int32_t GetCardType() const { return cardType_; }
    std::int32_t GetRawCardIndex() const { return cardIndex_; }
    bool IsOpened() const { return opened_ != 0; }
    // Before the card is opened.
    void SetCardIndex(std::int32_t index);
    void SetBus(std::int32_t bus) { bus_ = bus; }
    void SetSlot(std::int32_t slot) { slot_ = slot; }
    void SetCardType(std::int32_t type) { cardType_ = type; }

private:
    // Sets the opened flag, counting the device among the card's holders while it is set.
    void SetOpened(std::int32_t opened);

    std::int32_t opened_ = 0;
    ConfigBlock config_{};
    std::int32_t bus_ = 0;
    std::array<std::int32_t, 6> spare_{};
    std::int32_t slot_ = 0;
    std::int32_t cardType_ = 0;
    std::int32_t cardIndex_ = 0;
    std::string spareText_;
};

// Factory mode: one device per card that opens, added to the component's device set.
void QUORVELTestCardDiscovery(TestComponent& component);
