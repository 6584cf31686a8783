#pragma once
#include <cstdint>
#include <string>

class XmlObject;

// The maker's scan-chain function: a short sequence of status bytes read one after the
// other through one 16-bit configuration register. Writing 0 to the register resets
// the chain; each following read returns the next entry, its index in the high byte
// and its data in the low byte.
class ScanChainDevice {
public:
    static constexpr std::uint8_t kRegisterOffset = 0xB8;
    static constexpr std::uint8_t kNotFound = 0xFF;

    // Finds the function in the sibling library's PCI summary; the offset is the
    // register's, or kNotFound.
    void Init();
    bool Find();
    std::uint8_t GetOffset() const { return offset_; }
    void ResetIndex();
    // Entry n - 1: reset, then n reads of the register; 0 for n = 0.
    std::uint16_t ReadEntry(std::uint8_t n);

private:
    bool FindDeviceId(std::int32_t deviceId, const XmlObject& summary);

    std::uint8_t bus_ = 0;
    std::uint8_t device_ = 0;
    std::uint8_t function_ = 0;
    std::uint8_t offset_ = kNotFound;
};

// The first eight entries as XML (a "Scan Chain DNE" element when there is no device).
std::string dvmGetScanChainBytesXml();
