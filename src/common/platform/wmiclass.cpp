/*
 * Runs queries in one WMI namespace and hands out the answers in steps that must come in order:
 * ExecQuery stores the result objects, Next copies one of them into current_, ReadProperty copies
 * one of its properties into value_, and the typed getters reinterpret value_. GetProperty joins
 * the last two steps, while GetArrayProperty reads current_ directly and leaves value_ as it was.
 * The getters report no errors, so they are meaningful just after a read that returned 0.
 */
#include "common/platform/wmiclass.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::size_t kMaxConvertible = 1024;
constexpr std::size_t kTextBuffer = 1024;

bool Convertible(const std::string& text)
{
    return text.size() <= kMaxConvertible;
}

// Property names are ASCII identifiers; anything else names no property.
std::optional<std::string> NarrowName(const wchar_t* name)
{
    if (!name) {
        return std::nullopt;
    }
    std::string narrow;
    for (; *name; ++name) {
        // The test below zero matters where wchar_t is signed. A name of exactly 1024 characters
        // passes; one more character rejects it.
        if (*name < 0 || *name > 0x7F || narrow.size() == kMaxConvertible) {
            return std::nullopt;
        }
        narrow += static_cast<char>(*name);
    }
    return narrow;
}

}  // namespace

WmiClass::WmiClass(const std::string& nameSpace)
{
    connected_ = Convertible(nameSpace) && WmiNamespaceExists(nameSpace);
    if (connected_) {
        nameSpace_ = nameSpace;
    }
}

WmiClass::~WmiClass() = default;

std::uint32_t WmiClass::ExecQuery(const std::string& query)
{
    if (!connected_) {
        return 1;
    }
    // Leaving here or above keeps the earlier results and position, unlike a query that ran and
    // failed, which drops the results.
    if (!Convertible(query)) {
        return kWmiGeneralFailure;
    }
    std::vector<WmiObject> results;
    std::uint32_t status = RunWmiQuery(nameSpace_, query, results);
    nextResult_ = 0;
    if (status == 0) {
        results_ = std::move(results);
    } else {
        results_.reset();
    }
    return status;
}

std::uint32_t WmiClass::Next()
{
    // Cleared before the end test, so that reads after the last object fail instead of repeating
    // that object's values.
    current_.reset();
    if (!results_ || nextResult_ >= results_->size()) {
        return 0;
    }
    // A copy, so the current object survives when a later query replaces results_.
    current_ = (*results_)[nextResult_++];
    return 1;
}

std::uint32_t WmiClass::ReadProperty(const std::string& name)
{
    if (!current_ || !Convertible(name)) {
        return kWmiGeneralFailure;
    }
    auto found = current_->find(name);
    if (found == current_->end()) {
        return kWmiGeneralFailure;
    }
    // Stored before the usability test: an empty or null property still replaces the value,
    // whereas an unknown name keeps the previous one.
    value_ = found->second;
    bool usable = value_.kind != WmiValue::Kind::Empty && value_.kind != WmiValue::Kind::Null;
    return usable ? 0 : kWmiGeneralFailure;
}

std::uint32_t WmiClass::GetProperty(const std::string& name, std::uint8_t& value)
{
    std::uint32_t status = ReadProperty(name);
    if (status == 0) {
        value = GetByteValue();
    }
    return status;
}

std::uint32_t WmiClass::GetProperty(const std::string& name, std::int32_t& value)
{
    std::uint32_t status = ReadProperty(name);
    if (status == 0) {
        value = GetIntValue();
    }
    return status;
}

std::uint32_t WmiClass::GetProperty(const std::string& name, std::uint32_t& value)
{
    std::uint32_t status = ReadProperty(name);
    if (status == 0) {
        value = GetUIntValue();
    }
    return status;
}

std::uint32_t WmiClass::GetProperty(const std::string& name, std::uint8_t* bytes, std::size_t capacity)
{
    std::uint32_t status = ReadProperty(name);
    if (status == 0) {
        // The count copied is not passed on. A value that is no array also ends in status 0, with
        // the bytes untouched.
        GetByteArrayValue(bytes, capacity);
    }
    return status;
}

std::uint32_t WmiClass::GetArrayProperty(const wchar_t* name, std::uint16_t* elements, std::size_t capacity)
{
    std::optional<std::string> narrow = NarrowName(name);
    if (!current_ || !narrow) {
        return kWmiGeneralFailure;
    }
    auto found = current_->find(*narrow);
    if (found == current_->end() || found->second.kind != WmiValue::Kind::Array) {
        return kWmiGeneralFailure;
    }
    const std::vector<std::uint64_t>& array = found->second.elements;
    for (std::size_t i = 0; i < array.size() && i < capacity; ++i) {
        // Keeps the low 16 bits, so 0x10002 is stored as 2. Places past the end of the array are
        // not written.
        elements[i] = static_cast<std::uint16_t>(array[i]);
    }
    if (array.empty() && capacity > 0) {
        elements[0] = 7;
    }
    return 0;
}

std::uint8_t WmiClass::GetByteValue() const
{
    return static_cast<std::uint8_t>(value_.bits);
}

std::int16_t WmiClass::GetShortValue() const
{
    return static_cast<std::int16_t>(value_.bits);
}

std::int32_t WmiClass::GetIntValue() const
{
    return static_cast<std::int32_t>(value_.bits);
}

std::uint32_t WmiClass::GetUIntValue() const
{
    return static_cast<std::uint32_t>(value_.bits);
}

float WmiClass::GetFloatValue() const
{
    // Takes the low 32 bits as an IEEE pattern, not as a number to convert: 0x3F800000 reads as
    // 1.0.
    return std::bit_cast<float>(GetUIntValue());
}

double WmiClass::GetDoubleValue() const
{
    return std::bit_cast<double>(value_.bits);
}

std::uint64_t WmiClass::GetRawValue() const
{
    return value_.bits;
}

bool WmiClass::GetBoolValue() const
{
    // Looks at 16 bits, the width of a variant's boolean: 0xFFFF is true, 0x10000 is false.
    return static_cast<std::uint16_t>(value_.bits) != 0;
}

std::size_t WmiClass::GetTextValue(char (&buffer)[1024]) const
{
    std::memset(buffer, 0, sizeof buffer);
    // Text of 1023 bytes still fits with its terminator; 1024 does not. Empty text returns 1,
    // which tells it apart from failure.
    if (value_.kind != WmiValue::Kind::Text || value_.text.size() >= kTextBuffer) {
        return 0;
    }
    std::memcpy(buffer, value_.text.c_str(), value_.text.size() + 1);
    return value_.text.size() + 1;
}

std::string WmiClass::GetTextValue() const
{
    char buffer[kTextBuffer];
    return GetTextValue(buffer) == 0 ? std::string() : std::string(buffer);
}

std::size_t WmiClass::GetByteArrayValue(std::uint8_t* bytes, std::size_t capacity) const
{
    if (value_.kind != WmiValue::Kind::Array || !bytes) {
        return 0;
    }
    std::size_t count = std::min(capacity, value_.elements.size());
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value_.elements[i]);
    }
    return count;
}
