/*
 * Holds and streams a named link between two devices: three texts and a role number. Serialize
 * moves the four fields in either direction, Clone and CopyFrom duplicate them, and the
 * registration at the end lets a stream recreate the object by its class.
 */
#include "common/testframework/interface.h"

#include <utility>

#include "common/foundation/classregistry.h"
#include "common/foundation/streamfield.h"

Interface::Interface() = default;

Interface::Interface(std::string name, std::string caption, std::string description, std::int32_t role)
    : name_(std::move(name)), caption_(std::move(caption)), description_(std::move(description)), role_(role)
{}

Interface::~Interface() = default;

std::string Interface::GetRoleText() const
{
    switch (role_) {
    case kParent:
        return "parent";
    case kChild:
        return "child";
    case kSibling:
        return "sibling";
    default:
        return "";
    }
}

std::uint32_t Interface::GetVersion() const
{
    return 0;
}

void Interface::Serialize(ptstream& stream, bool storing, std::uint32_t /*version*/)
{
    // The order of these calls is the stream layout, shared by reading and writing. The role is
    // not checked on reading, so GetRoleText has to cope with any number, such as 7.
    StreamField(stream, storing, name_);
    StreamField(stream, storing, caption_);
    StreamField(stream, storing, description_);
    StreamField(stream, storing, role_);
}

void Interface::CopyFrom(const Persistent& other)
{
    CopyFromSameClass(*this, other);
}

std::string Interface::GetClassName() const
{
    return "Interface";
}

Persistent* Interface::Clone() const
{
    return new Interface(*this);
}

PCITEST_REGISTER_CLASS(Interface);
