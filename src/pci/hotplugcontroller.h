#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "common/testframework/device.h"

// One device for all the machine's standard hot-plug controllers: it carries the tests
// of every slot's indicators and buttons and shows the slots of the hot-plug data file.
class HotPlugController : public Device {
public:
    HotPlugController() = default;
    HotPlugController(const HotPlugController& other) = default;
    // The name made unique in the component's device set.
    explicit HotPlugController(const std::string& name);

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override { return "HotPlugController"; }
    Persistent* Clone() const override { return new HotPlugController(*this); }
    std::string GetDeviceType() const override { return "HotplugController"; }
    void Initialize() override {}
    void Uninitialize() override {}
    void DoID(XmlObject& element, bool catalog) override;

    void AddTests(XmlObject& element);
    void AddSlotInfo(XmlObject& element);

private:
    std::array<std::uint32_t, 6> reserved_{};  // nothing sets them; streamed
};

// The category of the hot-plug devices: System|PCI, translated.
std::string HotplugCategory();
