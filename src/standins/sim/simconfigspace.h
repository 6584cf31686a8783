#pragma once
#include <cstdint>
#include <vector>

// A simulated function's configuration space: kSize bytes that read as zero until set.
// Only the part up to the highest byte set is held, so that a machine of a whole domain
// of functions (most dumps show 64 or 256 bytes of each) stays small.
class SimConfigSpace {
public:
    static constexpr uint32_t kSize = 4096;

    // The byte at offset, below kSize.
    uint8_t operator[](uint32_t offset) const { return offset < held_.size() ? held_[offset] : 0; }
    // Copies [offset, offset + length), within kSize, to out.
    void Read(uint32_t offset, uint8_t* out, uint32_t length) const;
    // Room to write [offset, offset + length), within kSize; valid until the next call.
    uint8_t* Writable(uint32_t offset, uint32_t length);

private:
    std::vector<uint8_t> held_;
};

// Bytes of configuration space marked for a behaviour (read-only, write one to clear);
// nothing is held until one is marked.
class SimConfigMarks {
public:
    bool operator[](uint32_t offset) const { return offset < marks_.size() && marks_[offset]; }
    // Marks the byte at offset, below SimConfigSpace::kSize.
    void set(uint32_t offset);

private:
    std::vector<bool> marks_;
};
