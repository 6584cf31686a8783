#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Fixed-size little-endian byte blocks, as exchanged with drivers. A block type names
// its fields once as PackedField<type, offset>; every access is checked at compile time
// to lie inside the block.

template <typename T, std::size_t Offset>
struct PackedField {
    static_assert(std::is_integral_v<T>, "packed fields are integers");
    using Type = T;
    static constexpr std::size_t offset = Offset;
    static constexpr std::size_t size = sizeof(T);
};

// Little-endian reads and writes at a byte position; the caller checks the bounds.
template <typename T>
T LoadLittleEndian(const uint8_t* bytes)
{
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;)
        value = static_cast<decltype(value)>((value << 8) | bytes[i]);
    return static_cast<T>(value);
}

template <typename T>
void StoreLittleEndian(uint8_t* bytes, T value)
{
    auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// The same field in a block that carries the field's own block from byte `By` on.
template <typename F, std::size_t By>
using FieldAt = PackedField<typename F::Type, F::offset + By>;

// Fields of a buffer whose size is known only at run time: a field outside the
// `size` bytes is neither read nor written, and the answer is false.
template <typename F>
constexpr bool FieldFits(std::size_t size)
{
    return F::offset + F::size <= size;
}

template <typename F>
bool LoadField(const uint8_t* bytes, std::size_t size, typename F::Type& value)
{
    if (bytes == nullptr || !FieldFits<F>(size))
        return false;
    value = LoadLittleEndian<typename F::Type>(bytes + F::offset);
    return true;
}

template <typename F>
bool StoreField(uint8_t* bytes, std::size_t size, typename F::Type value)
{
    if (bytes == nullptr || !FieldFits<F>(size))
        return false;
    StoreLittleEndian(bytes + F::offset, value);
    return true;
}

template <std::size_t N>
class PackedBlock {
public:
    static constexpr std::size_t kSize = N;

    template <typename F>
    typename F::Type Get() const
    {
        static_assert(F::offset + F::size <= N, "field outside the block");
        return LoadLittleEndian<typename F::Type>(bytes_.data() + F::offset);
    }

    template <typename F>
    void Set(typename F::Type value)
    {
        static_assert(F::offset + F::size <= N, "field outside the block");
        StoreLittleEndian(bytes_.data() + F::offset, value);
    }

    // A byte range inside the block: [Offset, Offset + Length).
    template <std::size_t Offset, std::size_t Length>
    uint8_t* Area()
    {
        static_assert(Offset + Length <= N, "area outside the block");
        return bytes_.data() + Offset;
    }
    template <std::size_t Offset, std::size_t Length>
    const uint8_t* Area() const
    {
        static_assert(Offset + Length <= N, "area outside the block");
        return bytes_.data() + Offset;
    }

    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    static constexpr uint32_t size() { return static_cast<uint32_t>(N); }

private:
    std::array<uint8_t, N> bytes_{};
};
