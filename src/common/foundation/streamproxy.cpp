/*
 * Streams nothing for a proxy itself, and copies only the owner pointer between proxies.
 */
#include "common/foundation/streamproxy.h"

void StreamProxy::Serialize(ptstream&, bool, std::uint32_t) {}

void StreamProxy::CopyFrom(const Persistent& other)
{
    if (const auto* proxy = dynamic_cast<const StreamProxy*>(&other); proxy != nullptr && proxy != this)
        owner_ = proxy->owner_;
}
