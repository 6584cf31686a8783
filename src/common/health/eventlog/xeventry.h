#pragma once
#include <cstdint>

#include "interfaces/healthrequest.h"
#include "interfaces/healthrequests.h"

// The 331-byte event-log request block: the raw entry the driver reads and writes lies
// in its data area, and a record's fields lie at their offsets in this block.
struct XevEntry : EventLogRequest {
    template <typename F>
    using InEntry = FieldAt<F, kDataOffset>;
    using Kind = HealthRequest::Kind;
    using Index = Argument;
    using Length = InEntry<HealthEventEntry::Length>;
    using EntryId = InEntry<HealthEventEntry::Id>;
    using Severity = InEntry<HealthEventEntry::Severity>;
    using Class = InEntry<HealthEventEntry::Class>;
    using Code = InEntry<HealthEventEntry::Code>;
    using Count = InEntry<HealthEventEntry::Count>;
    static constexpr std::uint32_t kInitialUpdate = kDataOffset + HealthEventEntry::kFirstTime;
    static constexpr std::uint32_t kLastUpdate = kDataOffset + HealthEventEntry::kLastTime;
    static constexpr std::uint32_t kTimeSize = HealthEventEntry::kTimeSize;
    static constexpr std::uint32_t kText = kDataOffset + HealthEventEntry::kFields;
    static constexpr std::uint32_t kTextRoom = HealthEventEntry::kFieldRoom;

    static constexpr std::uint32_t kAppend = 0, kRead = 1, kClear = 2, kRewrite = 3, kLogSize = 7;
    static constexpr std::uint16_t kReadRoom = 256, kClearLength = 63, kAppendOverhead = 30;
};
static_assert(EventLogRequest::kDataSize == HealthEventEntry::kSize);
