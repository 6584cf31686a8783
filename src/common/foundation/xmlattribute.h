#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>

#include "common/foundation/persistent.h"

class XmlAttributeView;

// One name/value pair as an object of its own: what a persistence stream writes and
// reads for each attribute of an XmlObject, which keeps its attributes as plain pairs
// in one block (XmlAttributeView) and makes this form of one when asked for. The value
// is held decoded; entity references are produced only when it is written. Equality
// and order look at the name alone, ignoring case.
class XmlAttribute : public Persistent {
public:
    XmlAttribute() = default;
    XmlAttribute(std::string name, std::string value);
    explicit XmlAttribute(const XmlAttributeView& attribute);
    XmlAttribute(const XmlAttribute&) = default;
    XmlAttribute(XmlAttribute&&) noexcept = default;
    XmlAttribute& operator=(const XmlAttribute&) = default;
    XmlAttribute& operator=(XmlAttribute&&) noexcept = default;
    ~XmlAttribute() override;

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    const std::string& GetValue() const { return value_; }
    // Stores every byte; only XmlObject::SetAttribute cuts values.
    void SetValue(const std::string& value) { value_ = value; }
    void SetText(const std::string& value) { value_ = value; }

    bool operator==(const XmlAttribute& other) const;
    bool operator<(const XmlAttribute& other) const;

    // name="escaped value"; an attribute with an empty name writes nothing.
    static std::ostream& Write(std::ostream& out, const XmlAttribute& attribute);

    std::uint32_t GetVersion() const override;
    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override;
    Persistent* Clone() const override;

private:
    std::string name_;
    std::string value_;
};

std::ostream& operator<<(std::ostream& out, const XmlAttribute& attribute);
