#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/testframework/device.h"

class XmlObject;

// A PCI Express slot that takes a bus-expander card, correct in only one slot of its pair.
// Each initialisation reads the slot's apparatus (named as the device), reads the slot's
// and the pair's status bytes from I/O ports or the scan chain, decides, and appends its
// decisions to "trumel.txt".
class pciexpanderslotdevice : public Device {
public:
    pciexpanderslotdevice() = default;
    pciexpanderslotdevice(const pciexpanderslotdevice& other) = default;
    explicit pciexpanderslotdevice(const std::string& name);

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override { return "pciexpanderslotdevice"; }
    Persistent* Clone() const override { return new pciexpanderslotdevice(*this); }
    std::string GetDeviceType() const override { return "PCIExpanderSlot"; }
    void Initialize() override;
    void Uninitialize() override {}
    void DoID(XmlObject& element, bool catalog) override;

    bool IsInstalled() const { return installed_; }
    bool IsInError() const { return error_; }
    const std::string& GetSlotNumber() const { return slotNumber_; }
    const std::string& GetSlotPairNumber() const { return slotPairNumber_; }

private:
    class Journal;
    void ReadSettings(const XmlObject& apparatus, Journal& journal, bool& infer, std::string& status);
    void ReadStatus(const std::string& status, Journal& journal, bool& slotResult, bool& pairResult) const;
    void Describe(XmlObject& element);

    std::uint16_t errorByte_ = 0;
    std::uint16_t installedByte_ = 0;
    std::uint16_t errorMask_ = 0;
    std::uint16_t installedMask_ = 0;
    bool errorInverted_ = false;
    bool installedInverted_ = false;
    bool installed_ = false;
    bool error_ = false;
    std::string slotNumber_;
    std::string slotPairNumber_;
    std::string installedText_;
    std::string apparatusDescription_;
};

// The expander apparatus ("type" X8EXPANDER) of this system's configuration entry text:
// one device name "PCIEXSLOT" per apparatus, in document order.
std::vector<std::string> ExpanderApparatusNames(const std::string& systemEntryText);
