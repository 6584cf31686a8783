#pragma once
#include "common/foundation/ptstream.h"

// One member in a Serialize routine that writes and reads in the same order.
template <typename T>
void SerializeField(ptstream& stream, bool storing, T& value)
{
    if (storing) {
        stream.AsWriter() << value;
    } else {
        stream.AsReader() >> value;
    }
}

template <typename T, typename... Rest>
void SerializeFields(ptstream& stream, bool storing, T& first, Rest&... rest)
{
    SerializeField(stream, storing, first);
    (SerializeField(stream, storing, rest), ...);
}
