#pragma once
#include <cstdint>
#include <vector>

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

// Several members in the order given, each as StreamField.
template <class... T>
void StreamFields(ptstream& stream, bool storing, T&... values)
{
    (StreamField(stream, storing, values), ...);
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

// A sequence of objects held by value: a 64-bit count, then each object; reading
// appends a new object per entry.
template <class T>
void StreamObjects(ptstream& stream, bool storing, std::vector<T>& list)
{
    if (storing) {
        optstream& out = stream.AsWriter();
        out << static_cast<std::uint64_t>(list.size());
        for (T& entry : list)
            out.WriteObject(entry);
        return;
    }
    iptstream& in = stream.AsReader();
    std::uint64_t count = 0;
    in >> count;
    for (std::uint64_t i = 0; i < count; ++i) {
        T entry;
        in.ReadObject(entry);
        list.push_back(entry);
    }
}
