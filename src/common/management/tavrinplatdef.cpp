// The platform-definition channel: the processor's table of device records, read and
// patched through command 0x0200 on an exchange of its own.
#include <algorithm>
#include <cstring>
#include <set>

#include "common/foundation/debuglog.h"
#include "common/management/tavrininterface.h"
#include "common/management/tkrcilibrary.h"
#include "common/platform/waitclock.h"
#include "common/platform/windowsnamedsemaphore.h"

namespace {

using namespace kvap;

// Counts differently by use: QuarnelSendPacket makes at most this many sends and receives in
// total, while PlatDefExchangeRetried makes one first attempt plus this many retries.
constexpr int kRetries = 5;

TkrciLibrary& Library()
{
    return InterfaceTkrciLibrary();
}

PlatDefRequest PlatDefRequestFor(std::uint16_t subCommand)
{
    PlatDefRequest request(kPlatformDefinition);
    request.Set<platdef::SubCommand>(subCommand);
    return request;
}

}  // namespace

// Opens the channel for one packet and closes it again, so no channel stays open between
// exchanges. The result is the status of the last step reached: a close that fails makes the whole
// exchange fail, even with a reply already in the buffer.
std::uint32_t TavrinInterface::QuarnelSendCommand(const PlatDefRequest& request, PlatDefReply& reply)
{
    // Lives until the return, so it spans open, exchange, close and the pause. SendXmlPassThrough
    // uses the same name; change one only together with the other.
    WindowsNamedSemaphore semaphore("bmu_worp_semaphore", 300, true);
    std::uint32_t status = OpenChannel();
    if (status != 0) {
        LogMessage("Quarnel OpenChannel(): error=%u, \"%s\".\n", status, GetStatusMessage(status).c_str());
        return status;
    }
    // QuarnelSendPacket writes a sequence number into the packet, so it gets a copy and the
    // caller's request stays as it was for a retry.
    PlatDefRequest sent = request;
    status = QuarnelSendPacket(sent, reply);
    if (status != 0) {
        LogMessage("Quarnel SendCommand(): error=%u, \"%s\".\n", status, GetStatusMessage(status).c_str());
        // The close status is dropped here so that the caller sees the send or receive error that
        // came first.
        CloseChannel();
        return status;
    }
    status = CloseChannel();
    CurrentWaitClock().Pause(5);
    if (status != 0)
        LogMessage("Quarnel CloseChannel(): error=%u, \"%s\".\n", status, GetStatusMessage(status).c_str());
    return status;
}

// Sends, then polls for the answer, and returns the last status, 0 meaning success. The sequence
// number is drawn once, before the loop, so every resend of the packet carries the same one.
std::uint32_t TavrinInterface::QuarnelSendPacket(PlatDefRequest& request, PlatDefReply& reply)
{
    request.SetSequence(NextSequence());
    std::uint32_t status = 1;
    for (int send = 0; send < kRetries; ++send) {
        const std::uint32_t sent = Library().Send(channel_, request.data(), request.length(), status);
        LogMessage("\n status from TkrCiSend: %x", status);
        LogMessage("\n   length: %x  seq: %x  com: %x", sent, request.sequence(), request.command());
        // Only a full queue earns another send; success and every other error leave the loop at
        // once.
        if (status != tkrci::kSendQueueFull)
            break;
    }
    if (status != 0)
        return status;
    for (int receive = 0; receive < kRetries; ++receive) {
        // Set anew in each pass, because the library gets a pointer to it and could change the
        // value.
        std::uint32_t wait = 2000;
        // The pause comes before the first receive too, so each exchange that gets this far costs
        // at least 100 ms. A table walk pays that for every record it reads.
        CurrentWaitClock().Pause(100);
        // The buffer's own size: a reply can claim a longer length than it has room for.
        Library().Recv(channel_, reply.data(), reply.size(), status, &wait);
        LogMessage("\n status from TkrCiRecv: %x", status);
        LogMessage("\n   length: %x  seq: %x  com: %x", reply.length(), reply.sequence(), reply.command());
        if (status != tkrci::kReceiveQueueEmpty)
            break;
    }
    return status;
}

// Folds three outcomes into one number, where 0 alone means a usable reply: the channel's status,
// kNoAcceptedReply for a length that does not fit, or the reply's own Status. With a clean channel
// and a Status of 5, the result is 5.
std::uint32_t TavrinInterface::PlatDefExchange(PlatDefRequest& request, PlatDefReply& reply)
{
    reply = PlatDefReply(kPlatformDefinition, static_cast<std::uint16_t>(PlatDefReply::kSize));
    std::uint32_t status = QuarnelSendCommand(request, reply);
    // Tested before Status is read, so a field of the reply counts only once its length has been
    // accepted.
    if (status == 0 && !LengthFits(reply.data(), reply.size()))
        status = kNoAcceptedReply;
    return status != 0 ? status : reply.Get<Status>() != 0 ? reply.Get<Status>() : 0;
}

// Reads the table header in a single exchange, without the retries that record reads get. The
// destination is written only on success.
bool TavrinInterface::GetAPMLPlatDefTableData(std::uint8_t (&destination)[platdef::kHeaderSize])
{
    LogMessage("\n ===> In TavrinInterface::GetAPMLPlatDefTableData\n");
    PlatDefRequest request = PlatDefRequestFor(platdef::kTableData);
    request.Set<platdef::DataLength>(platdef::kHeaderSize);
    PlatDefReply reply;
    if (PlatDefExchange(request, reply) != 0) {
        LogMessage("Got BAD PlatDefTableData packet ...\n");
        return false;
    }
    LogMessage("Got good PlatDefTableData packet ...\n");
    std::memcpy(destination, reply.Area<platdef::kData, platdef::kHeaderSize>(), platdef::kHeaderSize);
    return true;
}

bool TavrinInterface::PlatDefExchangeRetried(PlatDefRequest& request, PlatDefReply& reply)
{
    for (int retries = kRetries;;) {
        reply = PlatDefReply();
        if (PlatDefExchange(request, reply) == 0) {
            LogMessage("Got good packet ...\n");
            return true;
        }
        // This is the Status field inside the reply; errors of the channel itself are logged by
        // QuarnelSendCommand.
        LogMessage("Got error_code =  %u\n", reply.Get<Status>());
        // The test uses the value before the decrement: failures see 5, 4, 3, 2, 1 and 0, so the
        // sixth failed exchange gives up.
        if (retries-- == 0)
            return false;
        LogMessage("retry count %i\n", retries);
    }
}

// Walks the table by byte offset, each record's length leading to the next, and collects the IDs
// whose type matches. True with an empty list means no such device; false can leave IDs found
// before the failed read.
bool TavrinInterface::GetAPMLDeviceRecordIDByType(std::uint8_t deviceType, std::vector<std::uint16_t>& ids)
{
    LogMessage("\n ===> In TavrinInterface::GetAPMLDeviceRecordIDByType\n");
    ids.clear();
    PlatDefTableHeader header;
    std::uint8_t bytes[platdef::kHeaderSize] = {};
    if (!GetAPMLPlatDefTableData(bytes)) {
        LogMessage("did not found PlatDefTableData...\n");
        return false;
    }
    std::memcpy(header.data(), bytes, sizeof bytes);
    const std::uint32_t count = header.Get<platdefheader::RecordCount>();
    const std::uint32_t total = header.Get<platdefheader::TotalSize>();
    LogMessage("found PlatDefTableData...\n");
    LogMessage("apmlMajorVersion = %i, apmlMinorVersion = %i, apmlRecordCount = %u, apmlTotalSize = %u\n",
               header.Get<platdefheader::MajorVersion>(), header.Get<platdefheader::MinorVersion>(), count, total);
    LogMessage("looking for device records of type = %i\n", deviceType);
    PlatDefRequest request = PlatDefRequestFor(platdef::kTableData);
    request.Set<platdef::DataLength>(platdef::kRecordReadSize);
    // The walk starts on the table header itself, which uses up one pass. With a record count of
    // 3, index runs from 0 to 4: header, three records and the end record.
    std::uint32_t offset = 0;
    // Records, the end record and the header: a table never holds more.
    for (std::uint32_t index = 0; index <= count + 1;) {
        LogMessage("Reading APML Header index = %u\n", index);
        LogMessage("apmlPlatDefOffset = %u\n", offset);
        request.Set<platdef::TableOffset>(offset);
        PlatDefReply reply;
        if (!PlatDefExchangeRetried(request, reply))
            return false;
        PlatDefTableRecord record;
        std::memcpy(record.data(), reply.Area<platdef::kData, platdef::kRecordReadSize>(), record.size());
        const std::uint8_t type = record.Get<platdefrecord::DeviceType>();
        if (type == deviceType) {
            LogMessage("Device of Type %i found ... recordID = %i\n", type, record.Get<platdefrecord::RecordId>());
            ids.push_back(record.Get<platdefrecord::RecordId>());
        }
        // A record without length would be read again forever.
        if (type == platdef::kEndOfTable || record.Get<platdefrecord::Length16>() == 0)
            break;
        // Record lengths count units of 16 bytes, so a length of 3 moves the offset on by 48.
        offset += record.Get<platdefrecord::Length16>() * 16u;
        // A total of 0 is taken as no limit; the end record, a zero length or the index bound then
        // stops the walk.
        if (total != 0 && offset >= total)
            break;
        ++index;
    }
    LogMessage("found %zu records of type = %i\n", ids.size(), deviceType);
    return true;
}

// Gets the same kind of ID list from the paged record list instead of the table. Each reply holds
// some entries and the index of the next page; only kNoMoreEntries there leads to true. On false,
// IDs from earlier pages stay in the list.
bool TavrinInterface::GetAPMLDeviceRecordIDByTypeAlt(std::uint8_t deviceType, std::vector<std::uint16_t>& ids)
{
    LogMessage("\n ===> In TavrinInterface::GetAPMLDeviceRecordIDByTypeAlt\n");
    ids.clear();
    PlatDefRequest request = PlatDefRequestFor(platdef::kRecordList);
    std::uint16_t start = 0;
    std::set<std::uint16_t> visited;
    for (;;) {
        request.Set<platdef::Index>(start);
        PlatDefReply reply;
        if (!PlatDefExchangeRetried(request, reply))
            return false;
        visited.insert(start);
        // The count comes from the reply, so it is capped at the entries the data area can hold
        // before it drives the copy loop.
        const std::size_t entries = std::min<std::size_t>(reply.Get<platdef::EntryCount>(), platdef::kMaxEntries);
        const std::uint8_t* data = reply.Area<platdef::kData, platdef::kMaxEntries * platdef::kEntrySize>();
        for (std::size_t i = 0; i < entries; ++i) {
            PlatDefListEntry entry;
            std::memcpy(entry.data(), data + i * platdef::kEntrySize, entry.size());
            if (entry.Get<platdefrecord::DeviceType>() == deviceType) {
                LogMessage("Fan Device found ... recordID = %i\n", entry.Get<platdefrecord::RecordId>());
                ids.push_back(entry.Get<platdefrecord::RecordId>());
            }
        }
        const std::uint16_t next = reply.Get<platdef::NextIndex>();
        if (next == platdef::kNoMoreEntries)
            return true;
        // A list that names a page it has already given would be walked forever.
        if (visited.count(next) != 0 || visited.size() > 0xFFFF) {
            LogMessage("device-record list repeats index %u\n", next);
            return false;
        }
        start = next;
    }
}

// Fetches one record in a single exchange. The Index field carries the record ID here, whereas the
// record list uses it for the page to start from.
bool TavrinInterface::GetFanPWMDevicePlatDef(std::uint16_t recordId, std::uint8_t (&destination)[platdef::kRecordSize])
{
    LogMessage("\n ===> In TavrinInterface::GetFanPWMDevicePlatDef\n");
    PlatDefRequest request = PlatDefRequestFor(platdef::kOneRecord);
    request.Set<platdef::Index>(recordId);
    PlatDefReply reply;
    if (PlatDefExchange(request, reply) != 0) {
        LogMessage("Got error reading FanPWMPlatDef ....\n");
        return false;
    }
    LogMessage("Got good packet ...\n");
    std::memcpy(destination, reply.Area<platdef::kData, platdef::kRecordSize>(), platdef::kRecordSize);
    return true;
}

// Sends exactly one patch in the request's data area, in one exchange without retries. What the
// two bytes mean depends on the kind held in the upper bits of kindOffset.
bool TavrinInterface::Patch(std::uint16_t recordId, std::uint16_t kindOffset, std::uint8_t first, std::uint8_t second)
{
    PlatDefRequest request = PlatDefRequestFor(platdef::kPatch);
    PlatDefPatch patch;
    request.Set<platdef::DataLength>(static_cast<std::uint32_t>(patch.size()));
    request.Set<platdef::PatchCount>(1);
    patch.Set<platdefpatch::RecordId>(recordId);
    patch.Set<platdefpatch::KindOffset>(kindOffset);
    patch.Set<platdefpatch::First>(first);
    patch.Set<platdefpatch::Second>(second);
    std::memcpy(request.Area<platdef::kData, PlatDefPatch::kSize>(), patch.data(), patch.size());
    PlatDefReply reply;
    if (PlatDefExchange(request, reply) != 0) {
        LogMessage("Got error patching FanPWMPlatDef ....\n");
        return false;
    }
    LogMessage("Got good patch ...\n");
    return true;
}

// The kind is shifted above bit 11 and the 8-bit offset fills the low byte, so the two cannot
// overlap.
bool TavrinInterface::PatchFanPWMPlatDef(std::uint16_t recordId, std::uint8_t offset, std::uint8_t value)
{
    return Patch(recordId, static_cast<std::uint16_t>(platdefpatch::kWriteByte << 12 | offset), value, 0);
}

// Leaves the kind bits 0 and passes a pair of masks, keep and set. For bit 3 the mask is 0x08:
// setting sends 0xFF and 0x08, clearing sends 0xF7 and 0x00. Bit numbers wrap at 8, so 9 acts as
// 1.
bool TavrinInterface::PatchFanPWMPlatDefBit(std::uint16_t recordId, std::uint8_t offset, std::uint8_t bit, bool set)
{
    const auto mask = static_cast<std::uint8_t>(1u << (bit & 7));
    return set ? Patch(recordId, offset, 0xFF, mask) : Patch(recordId, offset, static_cast<std::uint8_t>(~mask), 0);
}
