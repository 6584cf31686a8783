#pragma once
#include <cstdint>
#include <string>

#include "common/foundation/persistent.h"

class XmlObject;

// A typed test parameter whose value comes from the runTest command's attribute of the
// same name. Captions and descriptions are stored as given (already translated).
class Parameter : public Persistent {
public:
    Parameter() = default;
    Parameter(std::string name, std::string caption, std::string description);
    Parameter(const Parameter& other) = default;
    Parameter& operator=(const Parameter& other) = default;
    ~Parameter() override;

    std::uint32_t GetVersion() const override;
    // Name, caption, description.
    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;

    // <parameter name caption description type defaultValue/>
    virtual XmlObject ToXml() const;
    // Parses and stores a value; an empty text selects the default. A refusal is the
    // FrontendError "Parameter outside acceptable range" and leaves the value as it was
    // (except where a kind says otherwise).
    virtual void SetValue(const std::string& text) = 0;
    virtual void SetText(const std::string& name, const std::string& caption, const std::string& description);
    virtual std::string GetDefaultText() const = 0;
    virtual std::string GetTypeName() const = 0;

    std::string GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& caption) { caption_ = caption; }
    const std::string& GetDescription() const { return description_; }
    void SetDescription(const std::string& description) { description_ = description; }

private:
    std::string name_;
    std::string caption_;
    std::string description_;
};
