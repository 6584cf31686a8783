/*
 * Finds the scan-chain function in the PCI summary, reads its entries through one configuration
 * register and presents the first eight as XML. Init stores the bus, device and function that
 * ResetIndex and ReadEntry then use, so it must succeed before they are called.
 * dvmGetScanChainBytesXml drives the sequence and fetches each entry through ReadCheckedEntry,
 * which compares the index the device returns with the one wanted and retries on a mismatch.
 */
#include "common/hwaccess/scanchaindevice.h"

#include <cstdio>
#include <cstdlib>

#include "common/foundation/debuglog.h"
#include "common/foundation/systime.h"
#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/foundation/writablefile.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/makerids.h"
#include "common/hwaccess/pciconfig.h"
#include "common/hwaccess/siblinglibrary.h"

namespace {

constexpr const char* kDebugFile = "scanchaindebug.txt";

// One line appended to the debug file; skipped when it does not open.
void AppendDebugLine(const std::string& line)
{
    if (std::FILE* file = OpenStreamForWriting(kDebugFile, true)) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    }
}

// The high byte is the index the device reports: 0x0305 is entry 3 with data 0x05.
int IndexOf(std::uint16_t value)
{
    return value >> 8;
}

// Entry i, read up to three times while the device answers with another index.
std::uint16_t ReadCheckedEntry(ScanChainDevice& chain, int i)
{
    // ReadEntry takes a number of reads, counted from 1, while the device's indices start at 0: i
    // = 3 expects index 2.
    const int wanted = i - 1;
    std::uint16_t v = chain.ReadEntry(static_cast<std::uint8_t>(i));
    LogMessage("scanchain: index returned (%x) index requested (%x) value = %x\n", IndexOf(v), wanted, v);
    if (IndexOf(v) == wanted)
        return v;
    LogMessage("scanchain: index returned (%x) not equal to index requested (%x)\n", IndexOf(v), wanted);
    SleepMs(1);
    AppendDebugLine(FormatString("scanchain: index returned (%x) not equal to index requested (%x) value = %x\n",
                                 IndexOf(v), wanted, v));
    // Each retry goes through ReadEntry and so resets the chain, instead of reading on from a
    // wrong position.
    v = chain.ReadEntry(static_cast<std::uint8_t>(i));
    LogMessage("scanchain: retry - index returned (%x) index requested (%x) value = %x\n", IndexOf(v), wanted, v);
    if (IndexOf(v) == wanted)
        return v;
    LogMessage("scanchain: retry - index returned (%x) not equal to index requested (%x)\n", IndexOf(v), wanted);
    AppendDebugLine(FormatString("scanchain: retry index returned (%x) not equal to index requested (%x) value = %x\n",
                                 IndexOf(v), wanted, v));
    v = chain.ReadEntry(static_cast<std::uint8_t>(i));
    LogMessage("scanchain: retry 2 - index returned (%x) index requested (%x) value = %x\n", IndexOf(v), wanted, v);
    // The third answer is returned whatever its index, so the caller must take the index from the
    // value and not from i.
    return v;
}

XmlObject Structure(const std::string& name, const std::string& caption)
{
    XmlObject element;
    element.SetName("structure");
    element.SetAttribute("name", name);
    element.SetAttribute("caption", caption);
    return element;
}

}  // namespace

void ScanChainDevice::Init()
{
    offset_ = kRegisterOffset;
    // Failure shows only in the offset, which callers compare with kRegisterOffset.
    if (!Find())
        offset_ = kNotFound;
}

bool ScanChainDevice::FindDeviceId(std::int32_t deviceId, const XmlObject& summary)
{
    // Both ids are matched as text of at least four uppercase hex digits, so 0x1A2 is looked for
    // as "01A2".
    const XmlObject* found =
        summary.SelectFirst(FormatString("structure[$vendorID='%04X' $deviceID='%04X']", kMakerPciVendorId, deviceId));
    if (found == nullptr)
        return false;
    // atoi reads decimal digits and gives 0 for text that does not start with a number.
    bus_ = static_cast<std::uint8_t>(std::atoi(found->GetProperty("bus").c_str()));
    device_ = static_cast<std::uint8_t>(std::atoi(found->GetProperty("device").c_str()));
    function_ = static_cast<std::uint8_t>(std::atoi(found->GetProperty("function").c_str()));
    return true;
}

bool ScanChainDevice::Find()
{
    // The summary is fetched and parsed once for all ids; the first id in the list with a match
    // wins.
    const XmlObject summary(dvmGetPCISummary());
    for (std::int32_t deviceId : kScanChainDeviceIds)
        if (FindDeviceId(deviceId, summary))
            return true;
    return false;
}

void ScanChainDevice::ResetIndex()
{
    // The halved offset, 0xB8 / 2 = 0x5C, must be the same here and in ReadEntry, or the reset
    // would go to another register than the reads.
    dvmSetPciConfigWORD(bus_, device_, function_, offset_ / 2, 0);
}

std::uint16_t ScanChainDevice::ReadEntry(std::uint8_t n)
{
    if (n == 0)
        return 0;
    ResetIndex();
    std::uint16_t value = 0;
    // Every read moves the chain on by one, so the earlier reads cannot be left out: n = 3 passes
    // indices 0 and 1 and keeps index 2.
    for (int i = 0; i < n; ++i)
        value = dvmGetPciConfigWORD(bus_, device_, function_, offset_ / 2);
    return value;
}

std::string dvmGetScanChainBytesXml()
{
    ScanChainDevice chain;
    chain.Init();
    if (chain.GetOffset() != ScanChainDevice::kRegisterOffset)
        return Structure("scanChain", Translate("Scan Chain DNE")).ToString();
    const std::string byteCaption = Translate("Scan Chain Byte");
    XmlObject dump = Structure("scanChain", byteCaption);
    dump.SetAttribute("techDetail", "1");
    for (int i = 1; i <= 8; ++i) {
        const std::uint16_t v = ReadCheckedEntry(chain, i);
        // Name and caption carry the index the device returned, so an entry that stayed wrong
        // after the retries is labelled as what it claims to be.
        XmlObject entry =
            Structure(FormatString("scanChain%d", IndexOf(v)), FormatString("%s %d", byteCaption.c_str(), IndexOf(v)));
        // Only the data byte is shown, lowest bit first: 0x05 sets bit0 and bit2 to 1.
        for (int bit = 0; bit < 8; ++bit)
            entry.AddProperty(FormatString("bit%d", bit), FormatString("Bit %d", bit),
                              FormatString("%d", (v >> bit) & 1));
        dump.AddChild(std::move(entry));
    }
    return dump.ToString();
}
