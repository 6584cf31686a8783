#pragma once
#include <functional>
#include <memory>
#include <string>

#include "common/testframework/device.h"

class XmlObject;

// A riser card the board reports on its GPIO input lines; it only describes itself.
class PciRiserCard : public Device {
public:
    PciRiserCard() = default;
    PciRiserCard(const PciRiserCard& other) = default;
    explicit PciRiserCard(const std::string& name);
    PciRiserCard(const std::string& name, const std::string& partNumber, const std::string& description);

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override { return "PciRiserCard"; }
    Persistent* Clone() const override { return new PciRiserCard(*this); }
    std::string GetDeviceType() const override { return "PciRiserCard"; }
    void DoID(XmlObject& element, bool catalog) override;

private:
    std::string partNumber_;
    std::string deviceDescription_;
};

// The riser cards this system's configuration entry names and its GPIO lines report: the
// first matching "risercard0" entry and the first matching "risercard1" entry. The GPIO
// level register is read once, and only when the "GPIO" apparatus gives all four numbers.
// Each card goes to `insert` before the next is made, so the names count up.
using RiserCardSink = std::function<void(std::unique_ptr<PciRiserCard>)>;
void DiscoverRiserCards(const XmlObject& systemEntry, const RiserCardSink& insert);
