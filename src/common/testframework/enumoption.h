/*
 * Declares a small value type of three texts: the name that a parameter compares with the text it
 * is given, and a caption and description that go into the parameter's XML. There are no setters;
 * the texts change through assignment, CopyFrom or reading a stream.
 */
#pragma once
#include <cstdint>
#include <string>

#include "common/foundation/persistent.h"

// One choice of an EnumerationParameter: the command gives its name.
class EnumOption : public Persistent {
public:
    // Leaves the texts empty, as for an option about to be read from a stream.
    EnumOption() = default;
    EnumOption(std::string name, std::string caption, std::string description);
    EnumOption(const EnumOption& other) = default;
    EnumOption& operator=(const EnumOption& other) = default;
    ~EnumOption() override;

    std::uint32_t GetVersion() const override;
    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override;  // "EnumOption"
    Persistent* Clone() const override;

    const std::string& GetName() const { return name_; }
    const std::string& GetCaption() const { return caption_; }
    const std::string& GetDescription() const { return description_; }

private:
    std::string name_;
    std::string caption_;
    std::string description_;
};
