#pragma once
#include <cstdint>
#include <string>

#include "common/testframework/parameter.h"

template <typename T>
class NumericParameter;

// An integer with bounds, written by the operator as a small expression (see
// IntegerExpression). The lower bound always applies, the upper one only when
// min < max. Not registered for streaming: no stream holds one.
template <>
class NumericParameter<int> : public Parameter {
public:
    NumericParameter() = default;
    NumericParameter(const NumericParameter& other) = default;
    NumericParameter& operator=(const NumericParameter& other) = default;
    ~NumericParameter() override;

    // Parameter part, value, default, min, max, default text.
    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override;  // "NumericParameter < T >"
    Persistent* Clone() const override;

    // Adds "min" and "max".
    XmlObject ToXml() const override;
    // A refused number stays in the value; an evaluation error leaves it unchanged.
    void SetValue(const std::string& text) override;
    std::string GetDefaultText() const override;
    std::string GetTypeName() const override;  // "int"

    // The texts, the default and the bounds; the value is not touched.
    void Define(const std::string& name, const std::string& caption, const std::string& description,
                std::int32_t defaultValue, std::int32_t min, std::int32_t max);
    std::int32_t GetValue() const { return value_; }
    std::int32_t GetMin() const { return min_; }
    std::int32_t GetMax() const { return max_; }
    std::int32_t Evaluate(const std::string& text) const;

private:
    std::int32_t value_ = 0;
    std::int32_t default_ = 0;
    std::int32_t min_ = 0;
    std::int32_t max_ = 0;
    std::string defaultText_ = "0";
};
