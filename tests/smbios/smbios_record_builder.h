#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace smbiostest {

// Builds one structure from its layout: the header, then named fields at their offsets
// (little-endian), then the strings. A field that does not fit the formatted area fails
// the test that writes it, so a case cannot quietly put its bytes in the string set.
class RecordBuilder {
public:
    RecordBuilder(uint8_t type, uint16_t handle, std::size_t length);

    RecordBuilder& Byte(const char* field, std::size_t offset, uint8_t value);
    RecordBuilder& Word(const char* field, std::size_t offset, uint16_t value);
    RecordBuilder& Dword(const char* field, std::size_t offset, uint32_t value);
    RecordBuilder& Bytes(const char* field, std::size_t offset, std::initializer_list<uint8_t> values);
    RecordBuilder& Strings(const std::vector<std::string>& strings);

    // The structure's bytes through the zero bytes that end its string set.
    std::vector<uint8_t> Build() const;
    operator std::vector<uint8_t>() const { return Build(); }

private:
    RecordBuilder& Put(const char* field, std::size_t offset, uint64_t value, std::size_t width);

    std::vector<uint8_t> formatted_;
    std::vector<std::string> strings_;
};

// Structures one after the other, as a table holds them.
std::vector<uint8_t> Table(std::initializer_list<std::vector<uint8_t>> structures);

}  // namespace smbiostest
