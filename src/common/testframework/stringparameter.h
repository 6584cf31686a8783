/*
 * Declares a parameter whose value is free text with a default to fall back on. The default and
 * the value are separate strings, and only SetValue carries the first over to the second.
 */
#pragma once
#include <string>

#include "common/testframework/parameter.h"

// Any non-empty text, taken unchanged.
class StringParameter : public Parameter {
public:
    StringParameter() = default;
    // The value stays empty until SetValue.
    StringParameter(const std::string& name, const std::string& caption, const std::string& description,
                    const std::string& defaultValue);
    StringParameter(const StringParameter& other) = default;
    StringParameter& operator=(const StringParameter& other) = default;
    ~StringParameter() override;

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override;  // "StringParameter"
    Persistent* Clone() const override;

    void SetValue(const std::string& text) override;
    std::string GetDefaultText() const override;
    std::string GetTypeName() const override;  // "string"

    // The texts and the default; the value is not touched.
    void Define(const std::string& name, const std::string& caption, const std::string& description,
                const std::string& defaultValue);
    // The new default reaches the value only at the next SetValue with an empty text.
    void SetDefault(const std::string& defaultValue) { default_ = defaultValue; }
    // Empty before the first SetValue, even when a default exists; it does not fall back by
    // itself.
    std::string GetValue() const { return value_; }

private:
    std::string default_;
    // Stays empty after SetValue too if both the given text and the default are empty.
    std::string value_;
};
