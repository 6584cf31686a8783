/*
 * Implements an option as three texts that can be streamed, copied and cloned.
 */
#include "common/testframework/enumoption.h"

#include <utility>

#include "common/foundation/classregistry.h"
#include "common/foundation/streamfield.h"

PCITEST_REGISTER_CLASS(EnumOption)

EnumOption::EnumOption(std::string name, std::string caption, std::string description)
    : name_(std::move(name)), caption_(std::move(caption)), description_(std::move(description))
{}

EnumOption::~EnumOption() = default;

std::uint32_t EnumOption::GetVersion() const
{
    return 0;
}

void EnumOption::Serialize(ptstream& stream, bool storing, std::uint32_t /*version*/)
{
    // One call serves reading and writing, so the order name, caption, description is the stream
    // format.
    StreamFields(stream, storing, name_, caption_, description_);
}

void EnumOption::CopyFrom(const Persistent& other)
{
    CopyFromSameClass(*this, other);
}

std::string EnumOption::GetClassName() const
{
    return "EnumOption";
}

Persistent* EnumOption::Clone() const
{
    // The caller owns the new copy.
    return new EnumOption(*this);
}
