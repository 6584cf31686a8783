#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The 64 KB image of the BIOS area below 1 MB, shared by every user in the process and
// counted by reference. Positions in the image are byte offsets from its start.
class ROMBuffer {
public:
    static constexpr uint32_t kImageSize = 65536;

    // With extraReference the image stays for the life of the process.
    explicit ROMBuffer(bool extraReference = false);
    ~ROMBuffer();
    ROMBuffer(const ROMBuffer&) = delete;
    ROMBuffer& operator=(const ROMBuffer&) = delete;

    // Adds a reference, allocating the image when there is none; whether one exists.
    bool Allocate();
    // Drops a reference; the last one frees the image.
    void Release();
    // Fills the image from physical memory at the ROM base; whether any bytes came.
    bool CopyPhysicalMemory();
    bool ReadPhysicalMemory(void* destination, uint32_t physicalAddress, uint32_t length);

    // The first multiple of 16 at which the signature's characters stand (at most 16).
    std::optional<uint32_t> SearchForSignature(const char* signature) const;
    // The image position of a physical address inside the image.
    std::optional<uint32_t> GetPointer(uint32_t physicalAddress) const;

    // The image's bytes (empty when there is none) and its physical base.
    std::span<uint8_t> Image() const;
    uint64_t Base() const;
};

// The physical address of the platform's ROM area; 0 means the default 0xF0000.
uint64_t dvmGetRomBase();

// A ROMBuffer that can also take its image from a file.
class BIOS_Buffer {
public:
    explicit BIOS_Buffer(bool extraReference = false);
    virtual ~BIOS_Buffer();

    // As ROMBuffer's: reads physical memory again, replacing a file image loaded before.
    bool CopyPhysicalMemory();
    // Fills the image from the start of a file; a file longer than the image gives its
    // first 64 KB, a shorter one leaves the rest of the image as it was.
    bool LoadBinaryFile(const std::string& path);
    bool checkForBinaryFile(const std::string& path);

    ROMBuffer& rom() { return rom_; }

private:
    ROMBuffer rom_;
};
