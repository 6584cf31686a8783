#pragma once
#include <cstdint>
#include <string>

#include "common/foundation/persistent.h"

// A device's relation to another device, by the other device's name.
class Interface : public Persistent {
public:
    enum Role : std::int32_t { kParent = 0, kChild = 1, kSibling = 2 };

    // Only for recreation from a stream, which always reads the role.
    Interface();
    Interface(const Interface& other) = default;
    Interface(std::string name, std::string caption, std::string description, std::int32_t role);
    Interface& operator=(const Interface& other) = default;
    ~Interface() override;

    const std::string& GetName() const { return name_; }
    const std::string& GetCaption() const { return caption_; }
    const std::string& GetDescription() const { return description_; }
    std::int32_t GetRole() const { return role_; }
    // "parent", "child", "sibling"; empty for any other role.
    std::string GetRoleText() const;

    std::uint32_t GetVersion() const override;
    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override;  // "Interface"
    Persistent* Clone() const override;

private:
    std::string name_;
    std::string caption_;
    std::string description_;
    std::int32_t role_ = kParent;
};
