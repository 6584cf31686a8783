/*
 * Lays out a request in one zeroed buffer, with the header at the front and the name at its own
 * offset; the value area stays zero for a writer to fill.
 */
#include "common/health/rom/romevrequest.h"

#include <cstring>

RomEvRequest::RomEvRequest(std::uint32_t operation, const char* name, std::uint32_t* length)
    : bytes_(std::size_t{*length} + kOverhead, 0)
{
    PackedBlock<EnvRequestHeader::kSize> header;
    header.Set<HealthRequest::Kind>(2);
    header.Set<EnvRequestHeader::Operation>(operation);
    // The block carries the address of the caller's counter, which must therefore outlive the
    // Submit call.
    header.Set<EnvRequestHeader::SizeAddress>(reinterpret_cast<std::uintptr_t>(length));
    header.Set<EnvRequestHeader::TotalSize>(static_cast<std::uint32_t>(bytes_.size()));
    std::memcpy(bytes_.data(), header.data(), header.size());
    // Copies at most kNameSize bytes and fills the rest of the name field with zeros.
    std::strncpy(reinterpret_cast<char*>(bytes_.data() + EnvRequestHeader::kNameOffset), name,
                 EnvRequestHeader::kNameSize);
}
