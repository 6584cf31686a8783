/*
 * Keeps one 64 KB image per process, fills it from physical memory or a file, and searches it.
 * ROMBuffer objects hold no bytes of their own: each constructor adds a reference to a common
 * static and each destructor drops one, so filling the image through one object changes what the
 * others see. BIOS_Buffer wraps a ROMBuffer and adds the file source.
 */
#include "common/hwaccess/rombuffer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "common/foundation/debuglog.h"
#include "common/hwaccess/physicalmemory.h"

namespace {

constexpr uint64_t kDefaultRomBase = 0xF0000;
constexpr std::size_t kMaxSignature = 16;
constexpr uint32_t kSignatureAlignment = 16;

struct SharedImage {
    std::unique_ptr<std::array<uint8_t, ROMBuffer::kImageSize>> bytes;
    uint32_t references = 0;
    // Set only by CopyPhysicalMemory: 0 before its first call, and left as it was by a file load
    // or a release.
    uint64_t base = 0;
};

SharedImage& Shared()
{
    // Every ROMBuffer constructor asks for it first, so it is destroyed after every static
    // ROMBuffer; held by value, it goes with the library when that is unloaded.
    static SharedImage image;
    return image;
}

// Closes the stream on every way out of a scope, early returns and exceptions included. A failed
// open leaves a null pointer, which users test through get().
class File {
public:
    File(const std::string& path, const char* mode) : f_(std::fopen(path.c_str(), mode)) {}
    ~File()
    {
        if (f_ != nullptr)
            std::fclose(f_);
    }
    // A copy would close the same stream twice.
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    std::FILE* get() const { return f_; }

private:
    std::FILE* f_;
};

}  // namespace

ROMBuffer::ROMBuffer(bool extraReference)
{
    // The destructor drops only one reference, so a count raised from 0 to 2 here goes back to 1
    // and the image outlives the object.
    if (extraReference)
        ++Shared().references;
    Allocate();
}

ROMBuffer::~ROMBuffer()
{
    Release();
}

bool ROMBuffer::Allocate()
{
    SharedImage& s = Shared();
    ++s.references;
    // Only the first reference creates and clears the image; later ones find the bytes already
    // loaded.
    if (!s.bytes) {
        s.bytes = std::make_unique<std::array<uint8_t, kImageSize>>();
        s.bytes->fill(0);
    }
    return s.bytes != nullptr;
}

void ROMBuffer::Release()
{
    SharedImage& s = Shared();
    // The test for zero keeps a surplus Release from wrapping the unsigned count.
    if (s.references > 0 && --s.references == 0)
        s.bytes.reset();
}

bool ROMBuffer::CopyPhysicalMemory()
{
    SharedImage& s = Shared();
    // An explicit Release may have freed the image while this object lives, and the read below
    // needs bytes to write into.
    if (!s.bytes)
        Allocate();
    uint64_t base = dvmGetRomBase();
    // Recorded before the read, so Base and GetPointer use the new address even when the read
    // fails.
    s.base = base != 0 ? base : kDefaultRomBase;
    return readPhysicalMemory(s.bytes->data(), s.base, kImageSize) != 0;
}

// Fills the caller's buffer and leaves the shared image alone.
bool ROMBuffer::ReadPhysicalMemory(void* destination, uint32_t physicalAddress, uint32_t length)
{
    return readPhysicalMemory(destination, physicalAddress, length) != 0;
}

std::optional<uint32_t> ROMBuffer::SearchForSignature(const char* signature) const
{
    std::span<uint8_t> image = Image();
    // The terminating zero is not compared, and a longer signature is matched by its first 16
    // characters.
    std::size_t length = strnlen(signature, kMaxSignature);
    if (image.empty() || length == 0)
        return std::nullopt;
    for (uint32_t at = 0; at + length <= image.size(); at += kSignatureAlignment) {
        if (std::memcmp(image.data() + at, signature, length) == 0)
            return at;
    }
    return std::nullopt;
}

std::optional<uint32_t> ROMBuffer::GetPointer(uint32_t physicalAddress) const
{
    auto base = static_cast<uint32_t>(Shared().base);
    // The lower bound is tested first so that the subtraction cannot wrap. With base 0xF0000,
    // 0xF1234 gives 0x1234, while 0x100000 gives 65536 and is refused.
    if (Image().empty() || physicalAddress < base || physicalAddress - base >= kImageSize)
        return std::nullopt;
    return physicalAddress - base;
}

// The span points into the shared bytes and is valid only until the last reference is dropped.
std::span<uint8_t> ROMBuffer::Image() const
{
    SharedImage& s = Shared();
    return s.bytes ? std::span<uint8_t>(s.bytes->data(), kImageSize) : std::span<uint8_t>();
}

uint64_t ROMBuffer::Base() const
{
    return Shared().base;
}

uint64_t dvmGetRomBase()
{
    return 0;
}

BIOS_Buffer::BIOS_Buffer(bool extraReference) : rom_(extraReference) {}

BIOS_Buffer::~BIOS_Buffer() = default;

bool BIOS_Buffer::CopyPhysicalMemory()
{
    return rom_.CopyPhysicalMemory();
}

bool BIOS_Buffer::LoadBinaryFile(const std::string& path)
{
    try {
        File file(path, "rb");
        if (file.get() == nullptr)
            return false;
        if (std::fseek(file.get(), 0, SEEK_END) != 0)
            return false;
        long size = std::ftell(file.get());
        // The seek to the end served to learn the size; without going back, the read would start
        // at the end of the file.
        if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
            return false;
        // Makes sure that there are bytes to read into; the short-read path below gives this
        // reference back.
        rom_.Allocate();
        auto expected = static_cast<std::size_t>(std::min<long>(size, ROMBuffer::kImageSize));
        std::size_t read = std::fread(rom_.Image().data(), 1, expected, file.get());
        if (read < expected) {
            LogMessage("BIOS_Buffer::LoadBinaryFile(): Error reading binary file. Expected %d characters, read %d\n",
                       static_cast<int>(expected), static_cast<int>(read));
            rom_.Release();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        LogMessage("BIOS_Buffer::LoadBinaryFile(): an exception was triggered: %s ", e.what());
        return false;
    }
}

bool BIOS_Buffer::checkForBinaryFile(const std::string& path)
{
    File file(path, "rb");
    if (file.get() != nullptr)
        return true;
    LogMessage("BIOS_Buffer::checkForBinaryFile(): Binary file does not exist or is corrupt.");
    return false;
}
