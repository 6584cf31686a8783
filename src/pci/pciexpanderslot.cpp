/*
 * Decides whether a bus-expander card sits in the right slot of a pair. Discovery inserts one
 * device per expander apparatus of the configuration entry. On a live identification DoID calls
 * Initialize, which reads the settings, then the status bytes they point to, and turns two yes/no
 * results into installed_ and error_. DoID describes the slot only if a card is present without
 * error, and the installation test later reads the same two flags.
 */
#include "pci/pciexpanderslot.h"

#include <cstdarg>
#include <cstdio>
#include <exception>

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/numparse.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/streamfield.h"
#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/foundation/writablefile.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/portio.h"
#include "common/hwaccess/runmodes.h"
#include "common/hwaccess/scanchaindevice.h"
#include "common/system/sysconf.h"
#include "common/testframework/copyinplace.h"
#include "pci/hotplugcontroller.h"
#include "pci/pciexpandertest.h"
#include "pci/pcitestcomponent.h"

PCITEST_REGISTER_CLASS(pciexpanderslotdevice)

// The decisions' lines in "trumel.txt"; a file that cannot be opened takes none.
class pciexpanderslotdevice::Journal {
public:
    Journal() : file_(OpenStreamForWriting("trumel.txt", true)) {}
    ~Journal()
    {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // The attribute counts this as argument 1, so the format is 2 and the values start at 3; the
    // compiler can then check each call against its format.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        if (file_ == nullptr)
            return;
        va_list args;
        va_start(args, format);
        std::vfprintf(file_, format, args);
        va_end(args);
        std::fputc('\n', file_);
    }

private:
    std::FILE* file_;
};

namespace {

bool IsSet(const std::string& text)
{
    return text == "1" || CompareNoCase(text, "true") == 0;
}

std::uint16_t Hex16(const XmlObject& apparatus, const char* name)
{
    // The cast keeps the low 16 bits: the text 12345 is read as 0x12345 and becomes 0x2345.
    return static_cast<std::uint16_t>(parselong(apparatus.GetAttribute(name), 16));
}

bool Meets(std::uint32_t status, std::uint16_t mask, bool inverted)
{
    // All bits of the mask must be set: with mask 0x06, status 0x07 passes and 0x02 does not, and
    // inverted swaps the two answers. A mask of 0 is met by every status, so the result is then
    // simply the opposite of inverted.
    return ((status & mask) == mask) != inverted;
}

}  // namespace

pciexpanderslotdevice::pciexpanderslotdevice(const std::string& name) : Device(name, true) {}

void pciexpanderslotdevice::Serialize(ptstream& stream, bool storing, std::uint32_t version)
{
    // Storing and loading share this one order, so moving a field would make devices already
    // stored load wrongly.
    Device::Serialize(stream, storing, version);
    StreamFields(stream, storing, errorByte_, installedByte_, errorMask_, installedMask_, errorInverted_,
                 installedInverted_, installed_, error_, slotNumber_, slotPairNumber_, apparatusDescription_,
                 installedText_);
}

void pciexpanderslotdevice::CopyFrom(const Persistent& other)
{
    CopyInPlace(*this, other);
}

void pciexpanderslotdevice::ReadSettings(const XmlObject& apparatus, Journal& journal, bool& infer, std::string& status)
{
    SetDescription(apparatus.GetAttribute("description"));
    slotNumber_ = apparatus.GetAttribute("slotNumber");
    slotPairNumber_ = apparatus.GetAttribute("slotPairNumber");
    apparatusDescription_ = apparatus.GetAttribute("description");
    const std::string method = apparatus.GetAttribute("method", "direct");
    infer = CompareNoCase(method, "infer") == 0;
    journal.Write("slot = %s method = %s infer = %x", slotNumber_.c_str(), method.c_str(), infer ? 1u : 0u);
    // Whatever the names suggest, the error settings describe this slot's own status byte and the
    // installed settings the pair's, in both methods.
    errorByte_ = Hex16(apparatus, "errorByte");
    installedByte_ = Hex16(apparatus, "installedByte");
    errorMask_ = Hex16(apparatus, "errorMask");
    installedMask_ = Hex16(apparatus, "installedMask");
    journal.Write("slot status byte = %x pair status byte = %x", errorByte_, installedByte_);
    errorInverted_ = IsSet(apparatus.GetAttribute("errorInverted"));
    installedInverted_ = IsSet(apparatus.GetAttribute("installedInverted"));
    status = apparatus.GetAttribute("status", "gpio");
}

void pciexpanderslotdevice::ReadStatus(const std::string& status, Journal& journal, bool& slotResult,
                                       bool& pairResult) const
{
    // Both results come in false and stay so when the chain's offset is wrong or status names
    // neither source, as when ReadSettings threw before reaching it.
    if (CompareNoCase(status, "scanchain") == 0) {
        ScanChainDevice chain;
        chain.Init();
        if (!chain.Find())
            journal.Write("No scan chain device");
        if (chain.GetOffset() != ScanChainDevice::kRegisterOffset) {
            LogMessage("No scan chain\n");
            journal.Write("No scan chain");
            return;
        }
        journal.Write("scan chain");
        const auto entry = [&chain](std::uint16_t number) {
            // The low byte of the configured number picks the entry, and only the low byte of the
            // word is judged: 0x0112 reads entry 0x12, and a word of 0x3405 counts as 0x05.
            const std::uint16_t word = chain.ReadEntry(static_cast<std::uint8_t>(number & 0xFF));
            LogMessage("scan chain byte = %x\n", word);
            return static_cast<std::uint32_t>(word & 0xFF);
        };
        const std::uint32_t slotStatus = entry(errorByte_);
        slotResult = Meets(slotStatus, errorMask_, errorInverted_);
        journal.Write("slot scan chain = %x result = %x", slotStatus, slotResult ? 1u : 0u);
        const std::uint32_t pairStatus = entry(installedByte_);
        pairResult = Meets(pairStatus, installedMask_, installedInverted_);
        journal.Write("pair scan chain = %x result = %x", pairStatus, pairResult ? 1u : 0u);
    } else if (CompareNoCase(status, "gpio") == 0) {
        // Here the configured numbers are full 16-bit port addresses, not 8-bit entry numbers.
        slotResult = Meets(IoportIn(errorByte_, 1), errorMask_, errorInverted_);
        pairResult = Meets(IoportIn(installedByte_, 1), installedMask_, installedInverted_);
    }
}

void pciexpanderslotdevice::Initialize()
{
    Journal journal;
    bool infer = false;
    std::string status;  // not read: no status byte is read
    try {
        ReadSettings(XmlObject(GetApparatusXml(GetName())), journal, infer, status);
    } catch (const std::exception& e) {
        LogMessage("exception: %s\n", e.what());
    } catch (...) {
        LogMessage("unknown exception\n");
    }
    bool slotResult = false, pairResult = false;
    ReadStatus(status, journal, slotResult, pairResult);
    // With slot false and pair true, infer gives installed and in error, while direct gives not
    // installed and in error. With both false, direct leaves the slot merely empty, but infer
    // still marks an error.
    if (infer) {
        // The pair's card shows there is a card; a slot that does not meet its test is
        // the wrong one.
        installed_ = pairResult;
        error_ = !slotResult;
    } else {
        installed_ = slotResult;
        error_ = pairResult;
    }
    installedText_ = installed_ ? "1" : "0";
}

void pciexpanderslotdevice::Describe(XmlObject& element)
{
    element.SetAttribute("category", HotplugCategory());
    element.SetAttribute("caption", GetCaption());
    element.SetAttribute("description", GetDescription());
    element.AddProperty("ExpanderCardInstalled", Translate("Expander Cards installed in slot"), installedText_);
    if (dvmIsFactory())
        AddTestWithXml(new PciExpanderCardSlotTest(this), element);
}

void pciexpanderslotdevice::DoID(XmlObject& element, bool catalog)
{
    // A catalog call goes straight to Describe and reads no hardware. A live call must run
    // Initialize first, as the checks below use the flags it sets.
    if (!catalog) {
        Initialize();
        // Checked before the empty slot because the direct method can set error_ without
        // installed_, and the log must then name the pair's slot.
        if (error_) {
            LogMessage("Expander card installed incorrectly in slot %s\n", slotPairNumber_.c_str());
            return;
        }
        if (!installed_) {
            LogMessage("Expander card is not installed in slot %s\n", slotNumber_.c_str());
            return;
        }
        SetCaption(Translate("PCI-Express Bus Expander Slot") + " " + slotNumber_);
        LogMessage("Expander card is installed in slot %s\n", slotNumber_.c_str());
    }
    Describe(element);
}

std::vector<std::string> ExpanderApparatusNames(const std::string& systemEntryText)
{
    std::vector<std::string> names;
    const XmlObject entry(systemEntryText);
    for (auto child = entry.ChildrenBegin(); child != entry.ChildrenEnd(); ++child)
        if (child->CompareName("APPARATUS") == 0 && child->CompareAttribute("type", "X8EXPANDER") == 0)
            names.push_back(child->GetAttribute("name"));
    return names;
}

void PCITestComponent::PciExpanderSlotDiscovery()
{
    LogMessage("PCI Express bus expander Discovery\n");
    try {
        // The name read here goes only to the log; Initialize later looks up the apparatus by the
        // device's own name. The entry is read before the first insertion, so a failure there adds
        // no slots.
        for (const std::string& name : ExpanderApparatusNames(GetUnprobedDeviceXmlString())) {
            LogMessage("PCI-E SLOT NAME='%s'\n", name.c_str());
            InsertDevice(std::make_unique<pciexpanderslotdevice>("PCIEXSLOT"));
        }
    } catch (const PmrError& e) {
        LogMessage("%s\n", e.caption.c_str());
    } catch (const std::exception& e) {
        LogMessage("exception: %s\n", e.what());
    } catch (...) {
        LogMessage("unknown exception\n");
    }
}
