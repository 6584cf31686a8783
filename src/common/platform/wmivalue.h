#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One property value of a query result, shaped like the variant WMI hands out: scalar
// payloads are kept as their raw bits, so a reader of another width takes the bits as
// they stand, as reading the variant does.
struct WmiValue {
    enum class Kind { Empty, Null, Scalar, Text, Array };

    static WmiValue Null() { return WmiValue{Kind::Null, 0, {}, {}}; }
    static WmiValue Scalar(std::uint64_t bits) { return WmiValue{Kind::Scalar, bits, {}, {}}; }
    static WmiValue Text(std::string text) { return WmiValue{Kind::Text, 0, std::move(text), {}}; }
    static WmiValue Array(std::vector<std::uint64_t> elements)
    {
        return WmiValue{Kind::Array, 0, {}, std::move(elements)};
    }
    static WmiValue Bytes(const std::vector<std::uint8_t>& bytes)
    {
        return Array(std::vector<std::uint64_t>(bytes.begin(), bytes.end()));
    }

    Kind kind = Kind::Empty;
    std::uint64_t bits = 0;
    std::string text;  // UTF-8
    std::vector<std::uint64_t> elements;
};

// Property names of WMI match ignoring case.
struct WmiNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// One result object: its properties by name.
using WmiObject = std::map<std::string, WmiValue, WmiNameLess>;
