#pragma once
#include <cstdint>
#include <span>

class Data;

// Ties a property to its place in a raw driver record. The field's address is the
// record's start plus the mapper's offset plus the caller's base. Accesses are bounded
// by the record: bytes beyond its end read as zero and are never written. A value of
// the wrong kind throws std::runtime_error before anything is touched.
class Mapper {
public:
    virtual void store(std::span<std::uint8_t> record, Data* value, std::uint32_t base) const = 0;
    virtual void load(std::span<const std::uint8_t> record, Data* value, std::uint32_t base) const = 0;
    virtual ~Mapper() = default;
};

class MapperBase : public Mapper {
public:
    explicit MapperBase(std::uint32_t offset) : offset_(offset) {}
    std::uint32_t offset() const { return offset_; }

protected:
    // The field's position in the record, computed as unsigned 32-bit numbers.
    std::uint32_t At(std::uint32_t base) const { return base + offset_; }

private:
    const std::uint32_t offset_;
};

// An unsigned little-endian integer of sizeof(T) bytes; 32-bit fields load as signed.
template <typename T>
class IntMapper : public MapperBase {
public:
    using MapperBase::MapperBase;
    void store(std::span<std::uint8_t> record, Data* value, std::uint32_t base) const override;
    void load(std::span<const std::uint8_t> record, Data* value, std::uint32_t base) const override;
};

extern template class IntMapper<unsigned char>;
extern template class IntMapper<unsigned short>;
extern template class IntMapper<unsigned int>;

// A text ended by a NUL byte.
class StringMapper : public MapperBase {
public:
    using MapperBase::MapperBase;
    // Cut to the room before the record's end, always with its NUL when there is room.
    void store(std::span<std::uint8_t> record, Data* value, std::uint32_t base) const override;
    // Up to the first NUL, or to the record's end.
    void load(std::span<const std::uint8_t> record, Data* value, std::uint32_t base) const override;
};

// Six bytes: century, year within the century, month, day, hour, minute.
class TimeStampMapper : public MapperBase {
public:
    using MapperBase::MapperBase;
    void store(std::span<std::uint8_t> record, Data* value, std::uint32_t base) const override;
    void load(std::span<const std::uint8_t> record, Data* value, std::uint32_t base) const override;
};

// A nested struct whose fields lie at offsets from this mapper's own place.
class StructMapper : public MapperBase {
public:
    using MapperBase::MapperBase;
    void store(std::span<std::uint8_t> record, Data* value, std::uint32_t base) const override;
    void load(std::span<const std::uint8_t> record, Data* value, std::uint32_t base) const override;
};
