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

// A flag held in an atomic (or any member that is set rather than streamed into).
template <class Flag>
void StreamFlag(ptstream& stream, bool storing, Flag& flag)
{
    bool value = flag;
    StreamField(stream, storing, value);
    if (!storing)
        flag = value;
}
