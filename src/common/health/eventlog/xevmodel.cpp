/*
 * Holds the event-log model in memory: a class owns its record types in a map keyed by code, and a
 * record owns its data but only points at its record type. Adding a type to a class also sets the
 * type's pointer back to that class.
 */
#include "common/health/eventlog/xevmodel.h"

#include "common/health/model/data.h"
#include "common/health/model/metadata.h"

XevClassImpl::XevClassImpl(int number, std::string name) : number_(number), name_(std::move(name)) {}
XevClassImpl::~XevClassImpl() = default;
int XevClassImpl::getNumber() const
{
    return number_;
}
std::string XevClassImpl::getName() const
{
    return name_;
}
std::size_t XevClassImpl::getRecordTypeCount() const
{
    return recordTypes_.size();
}
Enumeration<XevRecordType*> XevClassImpl::getRecordTypes() const
{
    return makeMappedEnumeration(recordTypes_);
}
// The map's operator[] files a null entry for an unknown code, so a failed lookup also raises
// getRecordTypeCount.
XevRecordType* XevClassImpl::getRecordType(std::uint32_t code)
{
    return recordTypes_[code].get();
}

void XevClassImpl::addRecordType(XevRecordTypeImpl* type)
{
    type->setXevClass(this);
    std::unique_ptr<XevRecordType>& filed = recordTypes_[static_cast<std::uint32_t>(type->getCode())];
    // Adding the same object again must stop here, or replaced_ and the map would both own it and
    // delete it twice.
    if (filed.get() == type)
        return;
    // The old type has to move out first, because reset would destroy it.
    if (filed)
        replaced_.push_back(std::move(filed));
    filed.reset(type);
}

XevRecordTypeImpl::XevRecordTypeImpl(int code, StructMetaData* type) : code_(code), type_(type) {}
XevRecordTypeImpl::~XevRecordTypeImpl() = default;
XevClass* XevRecordTypeImpl::getXevClass() const
{
    return class_;
}
int XevRecordTypeImpl::getCode() const
{
    return code_;
}
StructMetaData* XevRecordTypeImpl::getStructMetaData() const
{
    return type_.get();
}
void XevRecordTypeImpl::setXevClass(XevClass* owner)
{
    class_ = owner;
}

XevRecordImpl::XevRecordImpl(XevRecordType* type, StructData* data, int entryId)
    : entryId_(entryId), type_(type), data_(data)
{}
XevRecordImpl::~XevRecordImpl() = default;
int XevRecordImpl::getTag() const
{
    return tag_;
}
int XevRecordImpl::getEntryId() const
{
    return entryId_;
}
StructData* XevRecordImpl::getData() const
{
    return data_.get();
}
XevRecordType* XevRecordImpl::getRecordType() const
{
    return type_;
}
void XevRecordImpl::setTag(int tag)
{
    tag_ = tag;
}
