/*
 * Shared helpers for tests that run against a simulated machine. A test hands a scratch path to
 * the machine as its journal, drives the machine through a device channel, then reads the journal
 * back as lines. The scratch path must outlive whatever still writes to it.
 */
#pragma once
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/platform/devicechannel.h"
#include "interfaces/driverrequests.h"
#include "standins/sim/simmachine.h"
#include "support/testmachine.h"
#include "testpaths.h"

inline std::vector<std::string> ReadLines(const std::string& path)
{
    // A file that cannot be opened gives an empty list, the same as an empty file.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A temporary file path, removed with the object.
class TempPath {
public:
    explicit TempPath(const std::string& stem)
    {
        // mkdtemp writes the final name into this array, so it cannot be a string literal. Only
        // the directory is created, not the file.
        char pattern[] = "/tmp/pcitest-XXXXXX";
        path_ = std::string(mkdtemp(pattern)) + "/" + stem;
    }
    ~TempPath()
    {
        // The file goes first, because a directory is removed only when empty.
        std::remove(path_.c_str());
        std::remove(path_.substr(0, path_.rfind('/')).c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// One configuration dword through a kernel-driver channel, as the driver's callers ask.
inline uint32_t ReadConfigDword(DeviceChannel& channel, uint8_t bus, uint8_t device, uint8_t function, uint8_t offset,
                                uint32_t& value)
{
    PciConfigDwordBlock b;
    b.Set<PciConfigDwordBlock::Bus>(bus);
    b.Set<PciConfigDwordBlock::Device>(device);
    b.Set<PciConfigDwordBlock::Function>(function);
    b.Set<PciConfigDwordBlock::Register>(offset);
    b.Set<PciConfigDwordBlock::Value>(0xFFFFFFFF);
    uint32_t returned = 0;
    uint32_t error = channel.Control(IOCTL_READ_PCI_CONFIG, b.data(), b.size(), b.data(), b.size(), returned);
    // Set even when the request fails, so check the returned error before using it. A block left
    // untouched reads as 0xFFFFFFFF.
    value = b.Get<PciConfigDwordBlock::Value>();
    return error;
}
