#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/platform/wmiprovider.h"
#include "common/platform/wmivalue.h"

// A connection to one WMI namespace, its last query's results, the object last fetched
// and the property value last read. Used by the thread that made it. Names, queries
// and namespaces longer than 1024 characters cannot be passed on.
class WmiClass {
public:
    // Connects; an unknown namespace leaves the object not connected.
    explicit WmiClass(const std::string& nameSpace);
    virtual ~WmiClass();
    WmiClass(const WmiClass&) = delete;
    WmiClass& operator=(const WmiClass&) = delete;

    bool IsConnected() const { return connected_; }

    // 0 on success; 1 when not connected; else the WMI status. Replaces the results.
    std::uint32_t ExecQuery(const std::string& query);
    // Makes the next result object current: 1, or 0 when there is none.
    std::uint32_t Next();

    // Reads a property of the current object into the value: 0, or kWmiGeneralFailure
    // when there is no such property, it is empty or null, or nothing is current.
    std::uint32_t ReadProperty(const std::string& name);
    // ReadProperty, then the value in the output's form; the output is left alone on
    // failure. The byte array copies at most `capacity` bytes.
    std::uint32_t GetProperty(const std::string& name, std::uint8_t& value);
    std::uint32_t GetProperty(const std::string& name, std::int32_t& value);
    std::uint32_t GetProperty(const std::string& name, std::uint32_t& value);
    std::uint32_t GetProperty(const std::string& name, std::uint8_t* bytes, std::size_t capacity);
    // Each element of an array property as 16 bits at its index, at most `capacity`;
    // an empty array writes 7 into the first place. 0, or kWmiGeneralFailure.
    std::uint32_t GetArrayProperty(const wchar_t* name, std::uint16_t* elements, std::size_t capacity);

    // The payload of the value last read, without conversion.
    std::uint8_t GetByteValue() const;
    std::int16_t GetShortValue() const;
    std::int32_t GetIntValue() const;
    std::uint32_t GetUIntValue() const;
    float GetFloatValue() const;
    double GetDoubleValue() const;
    std::uint64_t GetRawValue() const;
    bool GetBoolValue() const;
    // The text with its terminator into a 1024-byte buffer: the bytes written, 0 when
    // the value is no text or does not fit.
    std::size_t GetTextValue(char (&buffer)[1024]) const;
    // The text, or empty when it is none or longer than 1023 bytes.
    std::string GetTextValue() const;
    // The array's elements, one byte each; at most `capacity`. The number copied.
    std::size_t GetByteArrayValue(std::uint8_t* bytes, std::size_t capacity) const;

private:
    bool connected_ = false;
    std::string nameSpace_;
    std::optional<std::vector<WmiObject>> results_;  // none before a successful query
    std::size_t nextResult_ = 0;
    std::optional<WmiObject> current_;
    WmiValue value_;
};
