/*
 * Assembles raw SMBIOS structures for tests: a formatted area sized up front, values written into
 * it low byte first, and a string set that is appended when the bytes are built. The field writers
 * return the builder so that calls chain, and they share one bounds check. Misuse is reported as a
 * test failure instead of an exception, and the chain carries on.
 */
#include "smbios_record_builder.h"

#include <gtest/gtest.h>

namespace smbiostest {

RecordBuilder::RecordBuilder(uint8_t type, uint16_t handle, std::size_t length) : formatted_(length, 0)
{
    EXPECT_GE(length, 4u) << "type " << int{type};
    // EXPECT_GE does not stop the test, so the area is kept at four bytes or more for the header
    // writes below.
    formatted_.resize(std::max<std::size_t>(length, 4));
    formatted_[0] = type;
    formatted_[1] = static_cast<uint8_t>(length);
    formatted_[2] = static_cast<uint8_t>(handle);
    formatted_[3] = static_cast<uint8_t>(handle >> 8);
}

RecordBuilder& RecordBuilder::Put(const char* field, std::size_t offset, uint64_t value, std::size_t width)
{
    // Offsets 0 to 3 belong to the header. A value that fits only in part is dropped whole: two
    // bytes at 0x0F in a length of 0x10 would end at 0x11.
    if (offset < 4 || offset + width > formatted_.size()) {
        ADD_FAILURE() << "field " << field << " at " << offset << " does not fit a length of " << formatted_.size();
        return *this;
    }
    // 0x1234 with width 2 stores 34, then 12.
    for (std::size_t i = 0; i < width; ++i)
        formatted_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return *this;
}

RecordBuilder& RecordBuilder::Byte(const char* field, std::size_t offset, uint8_t value)
{
    return Put(field, offset, value, 1);
}

RecordBuilder& RecordBuilder::Word(const char* field, std::size_t offset, uint16_t value)
{
    return Put(field, offset, value, 2);
}

RecordBuilder& RecordBuilder::Dword(const char* field, std::size_t offset, uint32_t value)
{
    return Put(field, offset, value, 4);
}

RecordBuilder& RecordBuilder::Bytes(const char* field, std::size_t offset, std::initializer_list<uint8_t> values)
{
    std::size_t at = offset;
    // One checked write per value, so those that fit are kept and each one that does not is
    // reported.
    for (uint8_t value : values)
        Put(field, at++, value, 1);
    return *this;
}

RecordBuilder& RecordBuilder::Strings(const std::vector<std::string>& strings)
{
    strings_ = strings;
    return *this;
}

std::vector<uint8_t> RecordBuilder::Build() const
{
    std::vector<uint8_t> bytes = formatted_;
    for (const std::string& s : strings_) {
        for (char c : s)
            bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
    }
    // The set must end in two zero bytes. {"A"} gives 41 00 00; without strings no terminator was
    // written above, so one is added here.
    if (strings_.empty())
        bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::vector<uint8_t> Table(std::initializer_list<std::vector<uint8_t>> structures)
{
    std::vector<uint8_t> table;
    for (const std::vector<uint8_t>& s : structures)
        for (uint8_t byte : s)
            table.push_back(byte);
    return table;
}

}  // namespace smbiostest
