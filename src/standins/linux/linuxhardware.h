#pragma once
#include <map>
#include <mutex>
#include <string>

#include "standins/linux/hardwareaccess.h"

// The real machine through Linux: configuration space from sysfs, ports through
// ioperm and exact-width in/out (x86 only), physical memory through /dev/mem.
class LinuxHardware : public HardwareAccess {
public:
    explicit LinuxHardware(std::string sysfsDevices = "/sys/bus/pci/devices", std::string memDevice = "/dev/mem");
    ~LinuxHardware() override;

    // A function without a sysfs entry reads all ones and ignores writes, as a master
    // abort does; a read or write cut short (sysfs limits unprivileged readers to the
    // first 64 bytes) is refused.
    uint32_t ConfigRead(const PciAddress& at, uint32_t offset, uint8_t* out, uint32_t length) override;
    uint32_t ConfigWrite(const PciAddress& at, uint32_t offset, const uint8_t* in, uint32_t length) override;
    uint32_t PortRead(uint32_t port, uint32_t width, uint32_t& value) override;
    uint32_t PortWrite(uint32_t port, uint32_t width, uint32_t value) override;
    uint32_t MemoryRead(uint64_t address, uint8_t* out, uint32_t length) override;
    uint32_t MemoryWrite(uint64_t address, const uint8_t* in, uint32_t length) override;
    uint32_t MapMemory(uint64_t address, uint64_t length, uint64_t& mapped) override;
    uint32_t UnmapMemory(uint64_t mapped, uint64_t length) override;

    // The sysfs path of a function's configuration file.
    std::string ConfigPath(const PciAddress& at) const;

private:
    uint32_t MemoryAccess(uint64_t address, uint8_t* bytes, uint32_t length, bool write);

    std::string sysfsDevices_;
    std::string memDevice_;
    std::mutex mapLock_;
    std::map<uint64_t, std::pair<void*, std::size_t>> mappings_;  // mapped address -> page-aligned mmap
};
