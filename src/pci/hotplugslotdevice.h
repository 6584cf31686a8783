#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pci/hotplugcontroller.h"

// One hot-plug slot of the data file: its number there, its register addresses, the PCI
// address of the card found in it, and the card's first 32 configuration dwords as last
// saved, which the restore test writes back.
class hotplugslotdevice : public HotPlugController {
public:
    static constexpr std::uint64_t kSavedConfigDwords = 32;

    hotplugslotdevice();
    hotplugslotdevice(const hotplugslotdevice& other) = default;
    explicit hotplugslotdevice(const std::string& name);

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override { return "hotplugslotdevice"; }
    Persistent* Clone() const override { return new hotplugslotdevice(*this); }
    std::string GetDeviceType() const override { return "HOTPLUGPCISLOT"; }
    // Saves the card's configuration (nothing for an empty slot, or one whose card was
    // not found).
    void Initialize() override;
    void Uninitialize() override {}
    void DoID(XmlObject& element, bool catalog) override;

    // Writes the saved configuration back, dword by dword.
    void RestoreConfig();

    void SetSlotStatus(std::uint32_t value) { slotStatus = value; }
    void SetSlotIndex(std::uint32_t value) { slotIndex = value; }
    void SetPhysicalSlot(std::uint32_t value) { physicalSlot = value; }
    void SetBus(std::uint8_t value) { bus = value; }
    void SetDevice(std::uint8_t value) { device = value; }
    void SetFunction(std::uint8_t value) { function = value; }
    void SetSlotRegisterOffset(std::uint32_t value) { slotRegisterOffset = value; }
    void SetCommandRegisterOffset(std::uint32_t value) { commandRegisterOffset = value; }
    void SetCommandStatusRegisterOffset(std::uint32_t value) { commandStatusRegisterOffset = value; }

    std::uint32_t GetSlotStatus() const { return slotStatus; }
    std::uint32_t GetSlotIndex() const { return slotIndex; }
    std::uint32_t GetPhysicalSlot() const { return physicalSlot; }
    std::uint8_t GetBus() const { return bus; }
    std::uint8_t GetDeviceNumber() const { return device; }
    std::uint8_t GetFunction() const { return function; }
    std::uint32_t GetSlotRegisterOffset() const { return slotRegisterOffset; }
    std::uint32_t GetCommandRegisterOffset() const { return commandRegisterOffset; }
    std::uint32_t GetCommandStatusRegisterOffset() const { return commandStatusRegisterOffset; }
    // Whether discovery found the slot's card in the PCI summary: 00:00.0, the host
    // bridge, is never a card in a hot-plug slot and stands for none; so does physical
    // slot 0, the summary's number for a function in no slot.
    bool CardLocated() const { return physicalSlot != 0 && (bus != 0 || device != 0 || function != 0); }
    const std::vector<std::uint32_t>& GetSavedConfig() const { return savedConfig; }

private:
    // Whether there is a card whose configuration can be saved; logs why not.
    bool CardToSave(const char* operation) const;
    void DescribeFromFile(XmlObject& element);
    void DescribeFromEntry(const XmlObject& entry, XmlObject& element);

    std::uint32_t slotStatus = 0;
    std::uint32_t slotIndex = 0;
    std::uint32_t physicalSlot = 0;
    std::uint16_t reservedWord = 0;
    std::uint8_t bus = 0;
    std::uint8_t device = 0;
    std::uint8_t function = 0;
    std::uint32_t slotRegisterOffset = 0;
    std::uint32_t commandRegisterOffset = 0;
    std::uint32_t commandStatusRegisterOffset = 0;
    std::uint64_t savedConfigCount = kSavedConfigDwords;
    std::vector<std::uint32_t> savedConfig;
};
