/*
 * Reads, appends, rewrites and clears event-log entries through the health device, and keeps the
 * facade's in-memory records and record classes. Each request fills an XevEntry block and submits
 * it, and answers are read back from the same block. readXevLog walks the entry ids upward and
 * turns each block into a record, using the catalogue that ensureXevSchema builds once. Changes go
 * straight to the device, so the records in memory show them only after the next readXevLog. The
 * dvmXev functions forward to the facade, except dvmXevClear, which opens the device itself.
 */
#include "common/health/eventlog/xevaccess.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/foundation/debuglog.h"
#include "common/health/eventlog/xevcatalogue.h"
#include "common/health/eventlog/xevmodel.h"
#include "common/health/healthdriverfacadeimpl.h"
#include "common/health/healthgateway.h"
#include "common/health/model/dataimpl.h"
#include "common/health/model/mapper.h"
#include "common/health/model/metadataregistry.h"

namespace {

// Bytes assumed when the size query fails; divided by the smallest entry of 28 bytes this allows
// at most 1125 entries.
constexpr std::int32_t kAssumedLogSize = 31500;
// The smallest entry the log holds, its fixed part without fields (from the length word to
// the first field): the most entries a log of a given size can hold.
constexpr auto kSmallestEntry = static_cast<std::int32_t>(XevEntry::kText - XevEntry::Length::offset);
static_assert(kSmallestEntry == 28);
// A text of 193 characters is kept whole, while one of 194 is cut to 192.
constexpr std::size_t kLongestText = 193, kCutText = 192;
constexpr int kInfo = 2, kFailed = 15;
constexpr int kMaintenanceClass = 33, kNoteCode = 2, kDiagsClass = 15;

// Null means the system time; see StoreXevTime.
XevClock xevClock = nullptr;
bool xevFlag = false;

bool Submit(HealthDevice& device, XevEntry& block)
{
    return device.Submit(block.data(), block.size(), nullptr);
}

// Leaves Length and the entry's own fields alone, so a block that was just read can be sent back
// as a rewrite. Callers set Length themselves where the operation needs it.
void SetHeader(XevEntry& block, std::uint32_t operation, std::uint32_t index)
{
    block.Set<XevEntry::Kind>(0);
    block.Set<XevEntry::Operation>(operation);
    block.Set<XevEntry::Index>(index);
}

// A record of a type with its defaults, loaded from a block when one is given.
XevRecordImpl* NewRecord(XevRecordType* type, const XevEntry* block, int entryId)
{
    auto data = std::make_unique<StructDataImpl>(type->getStructMetaData());
    // Defaults go in before the load, so a field the load does not set still has a value.
    data->fillDefaults(type->getStructMetaData());
    if (block != nullptr)
        StructMapper(0).load(std::span<const std::uint8_t>(block->data(), block->size()), data.get(), 0);
    return new XevRecordImpl(type, data.release(), entryId);
}

// The record type of a class and code, entering missing keys as lookups do; the
// default record type when there is none.
XevRecordType* RecordTypeOf(HealthDriverFacadeImpl& facade, int number, std::uint32_t code)
{
    XevClass* xevClass = facade.getXevClass(number);
    // A missing class, an unknown code and a type of another implementation all end as null here
    // and fall back to the default type.
    auto* type = xevClass != nullptr ? dynamic_cast<XevRecordTypeImpl*>(xevClass->getRecordType(code)) : nullptr;
    return type != nullptr ? type : facade.defaultRecordType();
}

}  // namespace

// Returns the clock it replaces, so that a caller can put it back afterwards.
XevClock SetXevClock(XevClock next)
{
    XevClock previous = xevClock;
    xevClock = next;
    return previous;
}

// Writes six plain binary bytes in local time, without seconds, so the target needs room for six.
// 2024-03-09 14:05 becomes 20, 24, 3, 9, 14, 5.
void StoreXevTime(std::uint8_t* at)
{
    std::time_t now = xevClock != nullptr ? xevClock() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int year = local.tm_year + 1900;
    const int parts[] = {year / 100, year % 100, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
    for (int part : parts)
        *at++ = static_cast<std::uint8_t>(part);
}

bool readXevEntry(HealthDriverFacadeImpl& facade, HealthDevice& device, XevEntry& block, std::uint32_t index)
{
    // The caller must have set Length to the room for the answer, as SetHeader does not touch it.
    SetHeader(block, XevEntry::kRead, index);
    bool ok = Submit(device, block);
    // Length now holds the answer's value, which readXevLog subtracts from the bytes still to
    // read.
    facade.xevEntryLength = block.Get<XevEntry::Length>();
    return ok;
}

namespace {

// Reads the entry at `position`, counted from the log's first entry, into `block`: from
// the driver each time, whether or not the log was read, following the ids the log gives
// (they may have gaps). False when the log ends first or its ids stop rising.
bool ReadEntryAt(HealthDriverFacadeImpl& facade, HealthDevice& device, int position, XevEntry& block)
{
    // With ids 1, 4 and 5, position 1 is found by asking from 0 (gives 1) and then from 2 (gives
    // 4). A negative position skips the loop and gives false.
    std::uint32_t index = 0;
    for (int step = 0; step <= position; ++step) {
        // Needed at every step, because Length is read back as part of each answer and no longer
        // holds the room.
        block.Set<XevEntry::Length>(XevEntry::kReadRoom);
        if (!readXevEntry(facade, device, block, index))
            return false;
        const std::uint32_t id = block.Get<XevEntry::EntryId>();
        if (step == position)
            return true;
        // The first entry has no predecessor to compare with. The largest id must stop the walk,
        // since adding 1 would wrap to 0 and start again.
        if ((step > 0 && id < index) || id == UINT32_MAX)
            return false;
        index = id + 1;
    }
    return false;
}

}  // namespace

// The block must already hold the complete entry, because it is sent back whole. Only the
// last-update time is stamped, so the initial one survives.
void updateXevEntry(HealthDriverFacadeImpl&, HealthDevice& device, XevEntry& block, std::uint32_t index)
{
    SetHeader(block, XevEntry::kRewrite, index);
    StoreXevTime(block.data() + XevEntry::kLastUpdate);
    Submit(device, block);
}

bool getXevLogSize(HealthDriverFacadeImpl&, HealthDevice& device, std::uint32_t& size)
{
    if (!dvmIsHealthAvailable())
        return false;
    XevEntry block;
    SetHeader(block, XevEntry::kLogSize, 0);
    bool ok = Submit(device, block);
    // The size comes back in the Length field and is written even on failure, so it counts only
    // when the result is true.
    size = block.Get<XevEntry::Length>();
    return ok;
}

// Zero also stands for an unavailable driver, an unopened device or a failed read, so it does not
// prove that an entry exists.
std::uint32_t firstXevEntryId(HealthDriverFacadeImpl& facade)
{
    if (!dvmIsHealthAvailable())
        return 0;
    HealthDevice device(&facade, HealthDriverFacadeImpl::kEventLogDevice);
    if (!device)
        return 0;
    XevEntry block;
    block.Set<XevEntry::Length>(XevEntry::kReadRoom);
    return readXevEntry(facade, device, block, 0) ? block.Get<XevEntry::EntryId>() : 0;
}

// The caller owns the result, and null means that the read failed. Class lookups here do not build
// the schema, so readXevLog calls ensureXevSchema first.
XevRecordImpl* readXevRecord(HealthDriverFacadeImpl& facade, HealthDevice& device, std::uint32_t index)
{
    XevEntry block;
    block.Set<XevEntry::Length>(XevEntry::kReadRoom);
    if (!readXevEntry(facade, device, block, index))
        return nullptr;
    XevRecordType* type = RecordTypeOf(facade, block.Get<XevEntry::Class>(), block.Get<XevEntry::Code>());
    return NewRecord(type, &block, static_cast<int>(block.Get<XevEntry::EntryId>()));
}

void HealthDriverFacadeImpl::ensureXevSchema()
{
    // The default record type doubles as the mark that the catalogue has been built.
    if (defaultRecordType_ != nullptr)
        return;
    XevCatalogue catalogue = BuildXevCatalogue(*registry_);
    unknownClass_ = std::move(catalogue.unknownClass);
    defaultRecordType_ = catalogue.defaultRecordType;
    registerXevClasses(catalogue.classes);
}

void HealthDriverFacadeImpl::registerXevClasses(const std::vector<XevClass*>& classes)
{
    for (XevClass* c : classes)
        registerXevClass(c);
}

void HealthDriverFacadeImpl::registerXevClass(XevClass* xevClass)
{
    std::unique_ptr<XevClass>& slot = classes_[xevClass->getNumber()];
    // Registering the same pointer twice must change nothing, otherwise two owners would delete
    // it.
    if (slot.get() == xevClass)
        return;
    // A replaced class is kept alive, so pointers to it or its record types held elsewhere stay
    // valid.
    if (slot)
        replacedClasses_.push_back(std::move(slot));
    slot.reset(xevClass);
}

XevClass* HealthDriverFacadeImpl::getXevClass(int number)
{
    // The lookup enters an empty slot for an unknown number, which xevClassCount then counts too.
    return classes_[number].get();
}

std::size_t HealthDriverFacadeImpl::xevClassCount()
{
    ensureXevSchema();
    return classes_.size();
}

Enumeration<XevClass*> HealthDriverFacadeImpl::getXevClasses()
{
    ensureXevSchema();
    return makeMappedEnumeration(classes_);
}

std::size_t HealthDriverFacadeImpl::xevRecordCount()
{
    ensureXevSchema();
    return records_.size();
}

// The position counts the records of the last readXevLog. The record stays the facade's and is
// destroyed when the log is read again.
XevRecord* HealthDriverFacadeImpl::getXevRecord(int position)
{
    ensureXevSchema();
    if (position < 0 || static_cast<std::size_t>(position) >= records_.size())
        return nullptr;
    return records_[static_cast<std::size_t>(position)].get();
}

std::size_t HealthDriverFacadeImpl::metaDataCount()
{
    return registry_->allMetaData.size();
}

Enumeration<MetaData*> HealthDriverFacadeImpl::getAllMetaData()
{
    return makeSimpleEnumeration<MetaData*>(registry_->allMetaData);
}

// Gives the caller a new record with default values and entry id 0; nothing is sent to the device.
XevRecordImpl* HealthDriverFacadeImpl::createXevRecord(int classNumber, std::uint32_t code)
{
    ensureXevSchema();
    return NewRecord(RecordTypeOf(*this, classNumber, code), nullptr, 0);
}

void HealthDriverFacadeImpl::readXevLog()
{
    // Leaving early, here or when the device does not open, keeps the records of the previous
    // read.
    if (!dvmIsHealthAvailable())
        return;
    ensureXevSchema();
    HealthDevice device(this, kEventLogDevice);
    if (!device)
        return;
    while (!records_.empty())
        records_.pop_back();
    xevBytesRemaining = 0;
    std::uint32_t size = 0;
    // The limit below follows from this size: 280 bytes allow 10 entries, and anything from 1 to
    // 27 bytes still allows one.
    xevBytesRemaining = getXevLogSize(*this, device, size) ? static_cast<std::int32_t>(size) : kAssumedLogSize;
    // Ids that repeat or wrap, or entries of length 0, must not read for ever.
    const std::size_t mostEntries = static_cast<std::size_t>(std::max(1, xevBytesRemaining / kSmallestEntry));
    std::uint32_t index = 0;
    while (xevBytesRemaining > 0 && records_.size() < mostEntries) {
        xevEntryLength = 0;
        std::unique_ptr<XevRecordImpl> record(readXevRecord(*this, device, index));
        if (!record)
            break;
        auto id = static_cast<std::uint32_t>(record->getEntryId());
        // After id 7 the index is 8, so an answer with id 7 again ends the read before it is
        // stored.
        if (!records_.empty() && id < index)
            break;  // not above the last one read
        records_.push_back(std::move(record));
        if (id == UINT32_MAX)
            break;  // the next id would wrap
        index = id + 1;
        // The loop ends once the entries read account for the whole log, without one more request.
        xevBytesRemaining -= xevEntryLength;
    }
}

void HealthDriverFacadeImpl::appendXevRecord(int classNumber, int code, std::string text, int severity)
{
    if (!dvmIsHealthAvailable()) {
        LogMessage(
            "HealthDriverFacadeImpl::appendXevRecord - Health driver is not available, unable to append Xev "
            "record\n");
        return;
    }
    HealthDevice device(this, kEventLogDevice);
    if (!device) {
        LogMessage("%s\n", "couldn't open /dev/cevt");
        return;
    }
    if (text.size() > kLongestText)
        text.resize(kCutText);
    XevEntry block;
    SetHeader(block, XevEntry::kAppend, 0);
    // Length is taken after the cut above, so it matches the text really sent.
    block.Set<XevEntry::Length>(static_cast<std::uint16_t>(text.size() + XevEntry::kAppendOverhead));
    // The extra byte copies the terminating zero, which makes 194 bytes at most.
    std::memcpy(block.data() + XevEntry::kText, text.c_str(), text.size() + 1);
    block.Set<XevEntry::Class>(static_cast<std::uint16_t>(classNumber));
    block.Set<XevEntry::Code>(static_cast<std::uint16_t>(code));
    block.Set<XevEntry::Severity>(static_cast<std::uint8_t>(severity));
    block.Set<XevEntry::Count>(1);
    StoreXevTime(block.data() + XevEntry::kInitialUpdate);
    StoreXevTime(block.data() + XevEntry::kLastUpdate);
    if (!Submit(device, block))
        LogMessage("%s\n", "ioctl failed");
}

void HealthDriverFacadeImpl::incrementXevRecordCount(int entryId)
{
    if (!dvmIsHealthAvailable())
        return;
    HealthDevice device(this, kEventLogDevice);
    if (!device)
        return;
    XevEntry block;
    block.Set<XevEntry::Length>(XevEntry::kReadRoom);
    auto id = static_cast<std::uint32_t>(entryId);
    // A read gives the first entry at or after the id: only that entry itself is changed.
    if (!readXevEntry(*this, device, block, id) || block.Get<XevEntry::EntryId>() != id)
        return;
    // The block still holds the entry as read, so only the count and the last-update time change
    // on the device.
    block.Set<XevEntry::Count>(block.Get<XevEntry::Count>() + 1);
    updateXevEntry(*this, device, block, id);
}

void HealthDriverFacadeImpl::changeSeverity(int position, int severity)
{
    if (!dvmIsHealthAvailable())
        return;
    HealthDevice device(this, kEventLogDevice);
    if (!device) {
        LogMessage("HealthDriverFacadeImpl::changeSeverity unable to open device, exiting \n");
        return;
    }
    // The position is counted in the device's log as it is now, not in the records held in memory.
    XevEntry block;
    if (!ReadEntryAt(*this, device, position, block)) {
        LogMessage("HealthDriverFacadeImpl::changeSeverity no entry at position %d\n", position);
        return;
    }
    const std::uint32_t id = block.Get<XevEntry::EntryId>();
    // Entries of severity 2 keep it, and nothing is written for them, not even a new update time.
    if (block.Get<XevEntry::Severity>() == kInfo)
        return;
    block.Set<XevEntry::Severity>(static_cast<std::uint8_t>(severity));
    updateXevEntry(*this, device, block, id);
}

// Clears only the device's log; records already read into the facade stay until the next
// readXevLog.
void dvmXevClear()
{
    if (!dvmIsHealthAvailable()) {
        LogMessage("dvmXevClear - Health driver is not available, unable to clear Xev\n");
        return;
    }
    HealthDevice device(HealthFacadeImpl(), HealthDriverFacadeImpl::kEventLogDevice);
    if (!device) {
        LogMessage("%s\n", "couldn't open /dev/cevt");
        return;
    }
    XevEntry block;
    SetHeader(block, XevEntry::kClear, 0);
    block.Set<XevEntry::Length>(XevEntry::kClearLength);
    if (!Submit(device, block))
        LogMessage("%s\n", "ioctl failed");
}

void dvmXevAppendNote(std::string text)
{
    if (HealthDriverFacade* facade = getHealthDriverFacade())
        facade->appendXevRecord(kMaintenanceClass, kNoteCode, std::move(text), kInfo);
}

void dvmXevAppendDiagsRecord(std::uint32_t code, std::string text, int outcome)
{
    // Outcome 1 is logged with severity 15, and every other value with severity 2.
    if (HealthDriverFacade* facade = getHealthDriverFacade())
        facade->appendXevRecord(kDiagsClass, static_cast<int>(code), std::move(text), outcome == 1 ? kFailed : kInfo);
}

void dvmXevIncrementCount(int entryId)
{
    if (HealthDriverFacade* facade = getHealthDriverFacade())
        facade->incrementXevRecordCount(entryId);
}

// Takes a position in the log, whereas dvmXevIncrementCount takes an entry id; the two differ as
// soon as ids have gaps.
void dvmXevChangeSeverity(int position, int severity)
{
    if (HealthDriverFacade* facade = getHealthDriverFacade())
        facade->changeSeverity(position, severity);
}

void setXevFlag(bool flag)
{
    xevFlag = flag;
}

bool getXevFlag()
{
    return xevFlag;
}
