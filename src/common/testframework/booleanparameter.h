/*
 * Declares a parameter that keeps a current value apart from its default. Changing the default
 * through Define or SetDefault leaves the value alone until SetValue receives empty text.
 */
#pragma once
#include <string>

#include "common/testframework/parameter.h"

// "0" or "1".
class BooleanParameter : public Parameter {
public:
    BooleanParameter() = default;
    // The value starts as the default.
    BooleanParameter(const std::string& name, const std::string& caption, const std::string& description,
                     bool defaultValue);
    BooleanParameter(const BooleanParameter& other) = default;
    BooleanParameter& operator=(const BooleanParameter& other) = default;
    ~BooleanParameter() override;

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override;  // "BooleanParameter"
    Persistent* Clone() const override;

    // Accepts "0", "1" or empty text, which selects the default; anything else throws
    // ParameterRangeError.
    void SetValue(const std::string& text) override;
    std::string GetDefaultText() const override;  // "1" or "0"
    std::string GetTypeName() const override;     // "bool"

    // The texts and the default; the value is not touched.
    void Define(const std::string& name, const std::string& caption, const std::string& description, bool defaultValue);
    // After SetDefault(true) on a fresh object GetValue still returns false; SetValue("") then
    // makes it true.
    void SetDefault(bool defaultValue) { default_ = defaultValue; }
    bool GetValue() const { return value_; }

private:
    bool default_ = false;
    bool value_ = false;
};
