#include <cstring>

#include "common/hwaccess/osdevice.h"
#include "common/platform/mutex.h"
#include "interfaces/healthrequests.h"

namespace {

constexpr uint32_t kRequestMutexWaitMs = 99999;
using TableBlock = PackedBlock<1024>;
// The reply lies in the block after the request's fixed part.
using TableReplyValue = FieldAt<tablerecord::ReplyValue, HealthTableRequest::kSize>;

Mutex& RequestMutex()
{
    static Mutex& mutex = *new Mutex;  // lives for the process
    return mutex;
}

// Runs a handler on a fixed-size copy of the caller's block and copies it back; a block
// shorter than the kind's layout is refused.
template <typename Block, typename Handler>
bool OnBlock(uint8_t* request, std::size_t size, Handler handler)
{
    if (size < Block::kSize)
        return false;
    Block block;
    std::memcpy(block.data(), request, Block::kSize);
    bool ok = handler(block);
    std::memcpy(request, block.data(), Block::kSize);
    return ok;
}

uint8_t SelectorFlag(uint32_t selector, int bit)
{
    return selector != 0xFFFFFFFFu ? static_cast<uint8_t>(1u << bit) : 0;
}

}  // namespace

bool BaseOsDevice::submitRequest(uint8_t* request, std::size_t size, uint32_t* actualSize)
{
    ScopedMutexLock lock(RequestMutex(), kRequestMutexWaitMs);
    if (request == nullptr || size < 4)
        return false;
    switch (LoadLittleEndian<uint32_t>(request)) {
    case 0:
        return OnBlock<EventLogRequest>(request, size, [&](EventLogRequest& r) { return submitXevRequest(r); });
    case 1:
        return OnBlock<HealthRequest>(request, size, [&](HealthRequest& r) { return submitDtRequest(r); });
    case 2:
        return submitEvRequest(request, size, actualSize);
    case 3:
        return OnBlock<HealthRequest>(request, size, [&](HealthRequest& r) { return submitRequestKind3(r); });
    case 4:
        return OnBlock<HealthRequest>(request, size, [&](HealthRequest& r) { return submitRequestKind4(r); });
    case 5:
        return OnBlock<TableRecordRequest>(request, size, [&](TableRecordRequest& r) { return submitRequestKind5(r); });
    case 6:
        return OnBlock<HealthRequest>(request, size, [&](HealthRequest& r) { return submitTs(r); });
    case 7:
        return OnBlock<HealthRequest>(request, size, [&](HealthRequest& r) { return submitSdrInfoRequest(r); });
    case 8:
        return OnBlock<HealthRequest>(request, size, [&](HealthRequest& r) { return submitSdrExtensionRequest(r); });
    default:
        return false;
    }
}

bool BaseOsDevice::submitRequestKind5(TableRecordRequest& r)
{
    using R = TableRecordRequest;
    bool get = r.Get<R::Operation>() == 0;
    bool set = r.Get<R::Operation>() == 1;
    TableBlock block;
    uint32_t d = r.Get<R::SelectorD>(), e = r.Get<R::SelectorE>(), f = r.Get<R::SelectorF>(), g = r.Get<R::SelectorG>();
    block.Set<HealthTableRequest::Type>(tablerecord::kType);
    block.Set<HealthTableRequest::Length>(set ? 0 : 1);
    block.Set<tablerecord::Given>(SelectorFlag(d, 0) | SelectorFlag(e, 1) | SelectorFlag(f, 2) | SelectorFlag(g, 3));
    block.Set<tablerecord::SelectorsAB>(
        static_cast<uint8_t>((r.Get<R::SelectorA>() & 0xF) | ((r.Get<R::SelectorB>() & 0xF) << 4)));
    block.Set<tablerecord::SelectorC>(static_cast<uint8_t>(r.Get<R::SelectorC>()));
    block.Set<tablerecord::SelectorD>(static_cast<uint8_t>(d));
    if (set)
        block.Set<tablerecord::Value>(r.Get<R::Value>());
    block.Set<tablerecord::SelectorE>(static_cast<uint8_t>(e));
    block.Set<tablerecord::SelectorF>(static_cast<uint8_t>(f));
    block.Set<tablerecord::SelectorG>(static_cast<uint8_t>(g));
    bool ok = submitDataTableIoctl(block.data(), block.size());
    if (get)
        r.Set<R::Value>(block.Get<TableReplyValue>());
    return ok;
}
