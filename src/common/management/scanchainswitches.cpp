/*
 * Builds an XML description of a server's scan-chain bytes from rules in the per-system
 * configuration. The driver and the I/O-bits access are checked first, then the machine id selects
 * the rules, and each rule has one byte read through the management processor and turned into a
 * "structure" element with its named bits. All elements are gathered under one root. A rule that
 * cannot be carried out stops the walk, so the order of the rules decides which bytes survive a
 * failure.
 */
#include "common/management/scanchainswitches.h"

#include <algorithm>
#include <stdexcept>

#include "common/foundation/debuglog.h"
#include "common/foundation/numparse.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/management/tavrininterface.h"
#include "common/system/sysconf.h"
#include "common/system/systemidentity.h"

namespace {

// The operation code of a byte rule's "Operation"; 0 for a text that names none.
std::uint32_t OperationCode(const std::string& operation)
{
    // A rule without an "Operation" counts as MEMID. The comparison is case-sensitive, so "gpi"
    // ends up as 0, which makes AddByte stop.
    if (operation.empty() || operation == "MEMID")
        return kvap::iobits::kMemId;
    if (operation == "GPI")
        return kvap::iobits::kGpi;
    if (operation == "GPO")
        return kvap::iobits::kGpo;
    return 0;
}

// The "value" of the byte description's property, which must be there.
int BitValue(const XmlObject& byte, const std::string& name)
{
    // The first property of that name wins. When none matches, the throw reaches
    // dvmGetScanChainSwitchData, which catches it and keeps the bytes already added.
    for (const XmlObject* child : byte.ChildrenNamed("property"))
        if (child->GetAttribute("name") == name)
            return parselong(child->GetAttribute("value"));
    throw std::runtime_error("no scan-chain property " + name);
}

// The name and value of one output property; its caption comes separately from the rule's
// "PropertyName" in AddByte.
struct BitProperty {
    std::string name, value;
};

// Reads the port itself and not the byte description that FieldBits and PlainBit work from.
BitProperty GpiBit(const XmlObject& rule)
{
    // The port is hexadecimal text and is split for ReadGpiPort: "C52" gives offset 0x52 and base
    // 0xC00, which becomes index 2 with I/O-bits access and port 0xC52 without it.
    const auto port = static_cast<std::uint32_t>(parseulong(rule.GetAttribute("IOport"), 16));
    // The shift is hexadecimal as well, so "10" means 16 and reads as OFF.
    const auto shift = static_cast<std::uint32_t>(parseulong(rule.GetAttribute("bitshift"), 16));
    TavrinInterface mp;
    const std::uint8_t byte = mp.ReadGpiPort(port & 0xFF, port & 0xFF00);
    // A byte has no bit 8 or above: such a bit reads as clear.
    const bool on = shift < 8 && ((byte >> shift) & 1) != 0;
    return {"bit" + rule.GetAttribute("number"), on ? "ON" : "OFF"};
}

// Joins a range of bits such as "4:2" into one number, which picks the rule's PropertyValue text.
BitProperty FieldBits(const XmlObject& rule, const XmlObject& byte)
{
    const std::string number = rule.GetAttribute("number");
    const std::size_t colon = number.find(':');
    const int first = parselong(number.substr(0, colon));
    const int second = parselong(number.substr(colon + 1));
    std::uint8_t field = 0;
    // Runs from the higher bit down whichever end the rule names first, so the highest bit becomes
    // the most significant. For "2:4" with bit4=1, bit3=0 and bit2=1, the field goes 1, 2, 5 and
    // selects "PropertyValue5".
    for (int i = std::max(first, second); i >= std::min(first, second); --i)
        field = static_cast<std::uint8_t>(field << 1 | (BitValue(byte, FormatString("bit%d", i)) & 1));
    return {"bit" + number, rule.GetAttribute(FormatString("PropertyValue%d", field))};
}

BitProperty PlainBit(const XmlObject& rule, const XmlObject& byte)
{
    const std::string name = "bit" + rule.GetAttribute("number");
    // The bit's value completes the attribute name: a set bit takes the text of "PropertyValue1",
    // a clear one that of "PropertyValue0".
    return {name, rule.GetAttribute("PropertyValue" + std::to_string(BitValue(byte, name)))};
}

// One byte rule's element; false when the gathering ends without a failure raised.
bool AddByte(XmlObject& root, const XmlObject& rule, std::uint32_t generation)
{
    const std::string number = rule.GetAttribute("number");
    const std::string cls = rule.GetAttribute("Class");
    const std::uint32_t code = OperationCode(rule.GetAttribute("Operation"));
    const auto index = static_cast<std::uint8_t>(parselong(number));
    // Answering false ends the caller's loop, so the rules after this one are not read either.
    if (code == 0) {
        LogMessage("Invalid operarion\n");
        return false;
    }
    const std::string text = dvmGetScanChainByte(code, index);
    // The byte comes back as XML text and is parsed again, because the bit helpers look up its
    // "bitN" properties by name.
    const XmlObject byte(text);
    if (byte.IsEmpty()) {
        LogMessage("No scan chain data available during dvmGetScanChain!\n");
        return false;
    }
    LogMessage("scXml: %s\n", text.c_str());
    auto value = static_cast<std::uint8_t>(parselong(byte.GetAttribute("value")));
    XmlObject element;
    element.SetName("structure");
    element.SetAttribute("name", "scanChain" + number);
    element.SetAttribute("caption", cls);
    for (const XmlObject* bit : rule.ChildrenNamed("Bit")) {
        // The method is tested before the colon, so a GPI rule is never treated as a bit range.
        const BitProperty property = bit->GetAttribute("method") == "GPI" ? GpiBit(*bit)
                                     : bit->GetAttribute("number").find(':') != std::string::npos
                                         ? FieldBits(*bit, byte)
                                         : PlainBit(*bit, byte);
        element.AddProperty(property.name, bit->GetAttribute("PropertyName"), property.value);
    }
    // From hardware generation 3 on, the top bit of a CPLD class byte is left out of the raw
    // value: 0x93 is reported as 0x13. The bit properties above were taken from the unmasked byte.
    if (generation > 2 && cls.find("CPLD") != std::string::npos)
        value &= 0x7F;
    element.AddProperty("scanChainByteValue", cls, FormatString("0x%02X", value));
    LogMessage(" Raw scan chain Byte value: 0x%02X\n", value);
    // Added only once complete, so an exception in a bit rule leaves no half-built element in the
    // document.
    root.AddChild(std::move(element));
    return true;
}

}  // namespace

bool dvmIsBmuDriverLoaded()
{
    return TavrinInterface(0).checkbmudriver();
}

std::string dvmGetScanChainByte(std::uint32_t operation, std::uint8_t number)
{
    TavrinInterface mp;
    // A failed read throws here, before any XML is built.
    const std::uint8_t value = mp.ReadIOBitsAccessByte(operation, number);
    LogMessage("The Scanchain Byte value %x\n", value);
    XmlObject byte;
    byte.SetName("structure");
    byte.SetAttribute("name", FormatString("scanChain%u", number));
    byte.SetAttribute("caption", Translate("Scan Chain Byte") + FormatString(" %u", number));
    byte.SetAttribute("value", value, 10);
    // Bit 0 is the least significant: 0x05 sets bit0 and bit2 to "1" and the others to "0".
    for (int bit = 0; bit < 8; ++bit)
        byte.AddProperty(FormatString("bit%d", bit), FormatString("Bit %d", bit), (value >> bit) & 1 ? "1" : "0");
    return byte.ToString();
}

std::string dvmGetScanChainSwitchData()
{
    XmlObject root;
    try {
        if (!dvmIsBmuDriverLoaded()) {
            LogMessage("bMU Driver not loaded\n");
            return root.ToString();
        }
        std::uint32_t generation = 0;
        {
            // This interface object lives only for the block; the byte and port reads below create
            // their own.
            TavrinInterface mp;
            if (!mp.HasIOBitsAccess()) {
                LogMessage("Failed to qvarn access\n");
                return root.ToString();
            }
            generation = mp.GetHardwareGeneration();
        }
        const std::uint16_t id = dvmGetMachineId();
        LogMessage("dvmGetScanChainSwitchData, got system ID: %x\n", id);
        // The entry's key is the system id as the configuration writes it (upper-case
        // hexadecimal); keys compare ignoring case, so "%x" finds the same entry.
        const XmlObject sysconf = GetSysconf();
        std::vector<XmlObject> rules;
        // The id is written without leading zeros, so 0x0A1F looks for the key 'A1F'.
        if (const XmlObject* system = sysconf.SelectFirst(FormatString("SYSTEM[@key='%X']", id))) {
            for (const XmlObject* rule : system->Select("ScanChain/Byte")) {
                if (rule->GetName() == "Byte") {
                    LogMessage("Got a BYTE\n");
                    rules.push_back(*rule);
                }
            }
        } else {
            LogMessage("dvmGetScanChainSwitchData: no scan-chain rules for this system\n");
        }
        // The root is named only from here on, so the early returns above give a nameless element,
        // while a system without rules gives a named one with no children.
        root.SetName("structure");
        root.SetAttribute("name", "scanChainData");
        root.SetAttribute("caption", "Maintenance Switch Data");
        root.SetAttribute("techDetail", "1");
        for (const XmlObject& rule : rules)
            if (!AddByte(root, rule, generation))
                break;
    } catch (const PmrError&) {
        LogMessage("Exception: dvmGetScanChainSwitchData() Failed!!!\n");
    } catch (const std::exception&) {
        LogMessage("Exception: dvmGetScanChainSwitchData() Failed!!!\n");
    }
    // Reached after a caught exception too, with the bytes added before the failure still in the
    // root.
    const std::string text = root.ToString();
    LogMessage(" dvmGetScanChainSwitchData returning with value: %s\n", text.c_str());
    return text;
}
