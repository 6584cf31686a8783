#pragma once
#include "common/foundation/ptstream.h"

// One member of a Serialize routine that writes when storing and reads otherwise.
template <class T>
void StreamField(ptstream& stream, bool storing, T& value)
{
    if (storing)
        stream.AsWriter() << value;
    else
        stream.AsReader() >> value;
}

// A member held in an std::atomic, streamed as its plain value.
template <class Atomic>
void StreamAtomic(ptstream& stream, bool storing, Atomic& member)
{
    auto value = member.load();
    StreamField(stream, storing, value);
    if (!storing)
        member = value;
}
