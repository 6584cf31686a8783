#pragma once
#include <list>
#include <string>

#include "common/testframework/enumoption.h"
#include "common/testframework/parameter.h"

// One of a list of option names, compared exactly. The default is never checked against
// the options: an empty attribute always gives it.
class EnumerationParameter : public Parameter {
public:
    // Held in a list so an option read from a stream keeps its address.
    using OptionList = std::list<EnumOption>;

    EnumerationParameter() = default;
    // Value and default both start as the default.
    EnumerationParameter(const std::string& name, const std::string& caption, const std::string& description,
                         const std::string& defaultValue);
    EnumerationParameter(const EnumerationParameter& other) = default;
    EnumerationParameter& operator=(const EnumerationParameter& other) = default;
    ~EnumerationParameter() override;

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override;  // "EnumerationParameter"
    Persistent* Clone() const override;

    // The parameter element with one "TextItem" child per option.
    XmlObject ToXml() const override;
    void SetValue(const std::string& text) override;
    std::string GetDefaultText() const override;
    std::string GetTypeName() const override;  // "ENUM"

    // The texts and the default; the value is not touched.
    void Define(const std::string& name, const std::string& caption, const std::string& description,
                const std::string& defaultValue);
    void AddOption(const std::string& name, const std::string& caption, const std::string& description);
    void SetDefault(const std::string& defaultValue) { default_ = defaultValue; }
    std::string GetValue() const { return value_; }
    const OptionList& GetOptions() const { return options_; }

private:
    std::string value_;
    std::string default_;
    OptionList options_;
};
