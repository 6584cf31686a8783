/*
 * Compares, writes, streams and clones one name/value pair that owns its strings. Operators and
 * stream output go through the shared text helpers.
 */
#include "common/foundation/xmlattribute.h"

#include <ostream>
#include <utility>

#include "common/foundation/classregistry.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/textutil.h"
#include "common/foundation/xmlattributelist.h"
#include "common/foundation/xmlescape.h"

XmlAttribute::XmlAttribute(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}

// Copies both texts, so the new object does not depend on the block the view points into.
XmlAttribute::XmlAttribute(const XmlAttributeView& attribute) : name_(attribute.GetName()), value_(attribute.GetValue())
{}

XmlAttribute::~XmlAttribute() = default;

bool XmlAttribute::operator==(const XmlAttribute& other) const
{
    return CompareNoCase(name_, other.name_) == 0;
}

bool XmlAttribute::operator<(const XmlAttribute& other) const
{
    return CompareNoCase(name_, other.name_) < 0;
}

std::ostream& XmlAttribute::Write(std::ostream& out, const XmlAttribute& attribute)
{
    std::string text;
    // The text is built whole and inserted once, so a field width set on out applies to the entire
    // attribute.
    AppendAttribute(text, attribute.name_, attribute.value_);
    return out << text;
}

std::ostream& operator<<(std::ostream& out, const XmlAttribute& attribute)
{
    return XmlAttribute::Write(out, attribute);
}

std::uint32_t XmlAttribute::GetVersion() const
{
    return 0;
}

void XmlAttribute::Serialize(ptstream& stream, bool storing, std::uint32_t /*version*/)
{
    // Both branches must keep the same order, name before value, or stored attributes come back
    // swapped.
    if (storing)
        stream.AsWriter() << name_ << value_;
    else
        stream.AsReader() >> name_ >> value_;
}

void XmlAttribute::CopyFrom(const Persistent& other)
{
    CopyFromSameClass(*this, other);
}

std::string XmlAttribute::GetClassName() const
{
    return "XmlAttribute";
}

Persistent* XmlAttribute::Clone() const
{
    // The caller owns the new object.
    return new XmlAttribute(*this);
}

namespace {
// Its constructor runs when this file's statics are initialized; nothing here calls it by name.
const ClassRegistrar<XmlAttribute> RegisterXmlAttribute;
}  // namespace
