/*
 * Answers a WMI query for the raw SMBIOS table from two sysfs files. The provider is a closure
 * over the directory; a call reads both files to their end, takes the version from the entry point
 * and appends one object to the results. Both reads and the version check must succeed before
 * anything is appended, so a failed query leaves the results as they were.
 */
#include "common/platform/smbioswmiprovider.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "common/foundation/debuglog.h"
#include "common/platform/errortext.h"

namespace {

constexpr std::size_t kMaxTableBytes = 16u << 20;  // far above any real structure table

// The whole file (sysfs reports no useful size, so it is read to its end).
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        LogMessage("cannot open %s: %s\n", path.c_str(), GetLastErrorText().c_str());
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        // A signal that interrupts the read is no failure; the same read is made again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // The cap is checked before the chunk is added: a file of exactly 16 MiB (16777216 bytes)
        // is accepted, one byte more fails the whole read. A got of 0 is the end of the file and
        // the one way out that returns the bytes.
        if (got <= 0 || bytes.size() + static_cast<std::size_t>(got) > kMaxTableBytes) {
            bool failed = got != 0;
            if (failed) {
                LogMessage("cannot read %s\n", path.c_str());
            }
            close(fd);
            return failed ? std::nullopt : std::optional(std::move(bytes));
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

bool StartsWith(const std::vector<std::uint8_t>& bytes, const char* anchor)
{
    std::size_t length = std::strlen(anchor);
    return bytes.size() >= length && std::memcmp(bytes.data(), anchor, length) == 0;
}

std::uint32_t Answer(const std::string& directory, std::vector<WmiObject>& results)
{
    std::optional<std::vector<std::uint8_t>> entryPoint = ReadWholeFile(directory + "/smbios_entry_point");
    std::optional<std::vector<std::uint8_t>> table = ReadWholeFile(directory + "/DMI");
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    if (!entryPoint || !table || !SmbiosEntryPointVersion(*entryPoint, major, minor)) {
        return kWmiGeneralFailure;
    }
    WmiObject object;
    object["Size"] = WmiValue::Scalar(table->size());
    object["SMBiosData"] = WmiValue::Bytes(*table);
    object["SmbiosMajorVersion"] = WmiValue::Scalar(major);
    object["SmbiosMinorVersion"] = WmiValue::Scalar(minor);
    results.push_back(std::move(object));
    return 0;
}

}  // namespace

WmiProvider SysfsSmbiosProvider(std::string directory)
{
    // The closure owns its copy of the directory, so the provider does not depend on the caller's
    // string.
    return [directory = std::move(directory)](std::vector<WmiObject>& results) { return Answer(directory, results); };
}

bool SmbiosEntryPointVersion(const std::vector<std::uint8_t>& entryPoint, std::uint8_t& major, std::uint8_t& minor)
{
    // The size must exceed the highest index read, so index 8 needs at least 9 bytes. The two
    // anchors differ in their fourth character ('3' or '_'), so no entry point matches both.
    if (StartsWith(entryPoint, "_SM3_") && entryPoint.size() > 8) {
        major = entryPoint[7];
        minor = entryPoint[8];
        return true;
    }
    if (StartsWith(entryPoint, "_SM_") && entryPoint.size() > 7) {
        major = entryPoint[6];
        minor = entryPoint[7];
        return true;
    }
    return false;
}
