/*
 * Copies values between data objects and a raw byte record, in both directions. Each mapper checks
 * the value's kind, finds its position from the caller's base and its own offset, and keeps its
 * accesses within the record. A struct mapper moves no bytes itself: it runs its fields' mappers
 * with its own position as their base, so nested structs come down to integer, text and time stamp
 * fields.
 */
#include "common/health/model/mapper.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "common/health/model/data.h"
#include "common/health/model/metadata.h"

namespace {

// A null value fails the cast as well, so it throws the same error as a value of the wrong kind.
template <typename Interface>
Interface& Require(Data* value, const char* error)
{
    auto* typed = dynamic_cast<Interface*>(value);
    if (typed == nullptr)
        throw std::runtime_error(error);
    return *typed;
}

const char kNotInteger[] = "Data not an IntegerProperty";
const char kNotString[] = "Data not a StringData";
const char kNotTimeStamp[] = "Data not a TimeStampData";
const char kNotStruct[] = "Data not a StructData";

// The byte at position `at`, 0 beyond the record.
std::uint8_t ByteAt(std::span<const std::uint8_t> record, std::uint64_t at)
{
    return at < record.size() ? record[at] : 0;
}

void PutByte(std::span<std::uint8_t> record, std::uint64_t at, std::uint8_t byte)
{
    if (at < record.size())
        record[at] = byte;
}

std::uint32_t LoadBytes(std::span<const std::uint8_t> record, std::uint32_t at, std::size_t width)
{
    std::uint32_t value = 0;
    // Goes from the last byte to the first, so the first ends up lowest: bytes 0x34, 0x12 give
    // 0x12, then 0x1234. The position is widened to 64 bits so that adding i cannot wrap to the
    // record's start.
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | ByteAt(record, std::uint64_t{at} + i);
    return value;
}

void StoreBytes(std::span<std::uint8_t> record, std::uint32_t at, std::size_t width, std::uint32_t value)
{
    // Bits above the width are dropped: 300 (0x12C) stored in one byte leaves 0x2C, which is 44.
    for (std::size_t i = 0; i < width; ++i)
        PutByte(record, std::uint64_t{at} + i, static_cast<std::uint8_t>(value >> (8 * i)));
}

// Runs `visit(mapper, value)` for each property value of a struct value.
template <typename Visit>
void EachField(Data* value, Visit visit)
{
    Enumeration<PropertyData*> fields = Require<StructData>(value, kNotStruct).getProperties();
    while (fields.hasMoreElements()) {
        PropertyData* field = fields.nextElement();
        // Properties without a mapper are passed over, so their values and bytes stay as they
        // were.
        auto* property = dynamic_cast<PropertyMetaDataInternal*>(field->getPropertyMetaData());
        if (property != nullptr && property->getMapper() != nullptr)
            visit(*property->getMapper(), field->getData());
    }
}

}  // namespace

template <typename T>
void IntMapper<T>::store(std::span<std::uint8_t> record, Data* value, std::uint32_t base) const
{
    auto bits = static_cast<std::uint32_t>(Require<IntegerData>(value, kNotInteger).getValue());
    StoreBytes(record, At(base), sizeof(T), bits);
}

template <typename T>
void IntMapper<T>::load(std::span<const std::uint8_t> record, Data* value, std::uint32_t base) const
{
    IntegerData& integer = Require<IntegerData>(value, kNotInteger);
    // Narrow fields are not sign-extended: -1 stored in one byte loads as 255, but in four bytes
    // it comes back as -1.
    integer.setValue(static_cast<std::int32_t>(LoadBytes(record, At(base), sizeof(T))));
}

// The template bodies are visible only here and the header declares these as extern, so another
// width needs a line in both places.
template class IntMapper<unsigned char>;
template class IntMapper<unsigned short>;
template class IntMapper<unsigned int>;

void StringMapper::store(std::span<std::uint8_t> record, Data* value, std::uint32_t base) const
{
    std::string text = Require<StringData>(value, kNotString).toString();
    std::uint64_t at = At(base);
    // Without this check the unsigned subtraction below would wrap to a huge room.
    if (at >= record.size())
        return;
    std::size_t room = record.size() - at - 1;  // the NUL takes the last byte
    // In a 10-byte record at position 6 the room is 3, so "abcdef" is stored as "abc" with its NUL
    // at 9. Bytes after the NUL keep their old contents.
    std::size_t n = std::min(text.size(), room);
    std::memcpy(record.data() + at, text.data(), n);
    record[at + n] = 0;
}

void StringMapper::load(std::span<const std::uint8_t> record, Data* value, std::uint32_t base) const
{
    StringData& data = Require<StringData>(value, kNotString);
    std::uint64_t at = At(base);
    std::string text;
    for (std::uint64_t i = at; i < record.size() && record[i] != 0; ++i)
        text += static_cast<char>(record[i]);
    data.setValue(std::move(text));
}

void TimeStampMapper::store(std::span<std::uint8_t> record, Data* value, std::uint32_t base) const
{
    TimeStampData& time = Require<TimeStampData>(value, kNotTimeStamp);
    // The year 2009 is split into 20 and 9, which load joins again as 20 * 100 + 9.
    const std::int32_t parts[] = {time.getYear() / 100, time.getYear() % 100, time.getMonth(),
                                  time.getDay(),        time.getHour(),       time.getMinute()};
    for (std::size_t i = 0; i < 6; ++i)
        PutByte(record, std::uint64_t{At(base)} + i, static_cast<std::uint8_t>(parts[i]));
}

void TimeStampMapper::load(std::span<const std::uint8_t> record, Data* value, std::uint32_t base) const
{
    TimeStampData& time = Require<TimeStampData>(value, kNotTimeStamp);
    auto byte = [&](std::size_t i) { return static_cast<std::int32_t>(ByteAt(record, std::uint64_t{At(base)} + i)); };
    time.setYear(byte(0) * 100 + byte(1));
    time.setMonth(byte(2));
    time.setDay(byte(3));
    time.setHour(byte(4));
    time.setMinute(byte(5));
}

void StructMapper::store(std::span<std::uint8_t> record, Data* value, std::uint32_t base) const
{
    // With base 0, a struct at offset 16 passes on 16, so its field at offset 4 lies at 20.
    EachField(value, [&](const Mapper& mapper, Data* field) { mapper.store(record, field, At(base)); });
}

void StructMapper::load(std::span<const std::uint8_t> record, Data* value, std::uint32_t base) const
{
    EachField(value, [&](const Mapper& mapper, Data* field) { mapper.load(record, field, At(base)); });
}
