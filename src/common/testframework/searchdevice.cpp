/*
 * Supplies a device that is little more than a name, so that a set ordered by device names can be
 * searched without building a real device.
 */
#include "common/testframework/searchdevice.h"

#include "common/foundation/classregistry.h"
#include "common/testframework/copyinplace.h"

SearchDevice::SearchDevice() = default;

SearchDevice::SearchDevice(const SearchDevice& other) = default;

SearchDevice::SearchDevice(const std::string& name) : Device(name, false) {}

SearchDevice::~SearchDevice() = default;

// The base class is not called either, so storing and reading both leave the stream where it was.
void SearchDevice::Serialize(ptstream& /*stream*/, bool /*storing*/, std::uint32_t /*version*/) {}

void SearchDevice::CopyFrom(const Persistent& other)
{
    CopyInPlace(*this, other);
}

std::string SearchDevice::GetClassName() const
{
    return "SearchDevice";
}

Persistent* SearchDevice::Clone() const
{
    // The caller owns the new object.
    return new SearchDevice(*this);
}

void SearchDevice::DoID(XmlObject& /*element*/, bool /*catalog*/) {}

PCITEST_REGISTER_CLASS(SearchDevice);
