#pragma once
#include <cstdint>
#include <string>

#include "common/testframework/device.h"

// A PCI function in a numbered slot that carries a PCI Express capability. It describes
// its identity, slot and link, and carries the link tests.
class PciExpressCard : public Device {
public:
    PciExpressCard();
    PciExpressCard(const PciExpressCard& other) = default;
    // The name made unique in the component's device set.
    explicit PciExpressCard(const std::string& name);
    PciExpressCard(const std::string& name, std::uint16_t vendorId, std::uint16_t deviceId, std::uint8_t bus,
                   std::uint8_t device, std::uint8_t function, std::uint16_t slot);

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override { return "PciExpressCard"; }
    Persistent* Clone() const override { return new PciExpressCard(*this); }
    std::string GetDeviceType() const override { return "PciExpressCard"; }
    void Initialize() override {}
    void Uninitialize() override {}
    void DoID(XmlObject& element, bool catalog) override;

    // Whether this system's configuration entry switches the named test off.
    bool checkSysconfToSkip(const std::string& testName) const;
    // Whether "./pcitestskip.xml" switches the width and speed test off for this card.
    bool CheckSkipFile() const;

    // An empty caption keeps the one held.
    void SetSummaryCaption(const std::string& caption);
    std::string GetSummaryCaption() const { return summaryCaption_; }
    void SetClassCodes(std::uint8_t classCode, std::uint8_t subClassCode);
    std::uint8_t GetBus() const { return bus_; }
    std::uint8_t GetDeviceNumber() const { return device_; }
    std::uint8_t GetFunction() const { return function_; }
    std::uint16_t GetSlotNumber() const { return slot_; }

private:
    void AddLinkProperties(XmlObject& element) const;

    std::uint16_t vendorId_ = 0;
    std::uint16_t deviceId_ = 0;
    std::uint8_t bus_ = 0;
    std::uint8_t device_ = 0;
    std::uint8_t function_ = 0;
    std::uint16_t slot_ = 0;
    std::string summaryCaption_;
    std::uint8_t classCode_ = 0;
    std::uint8_t subClassCode_ = 0;
};
