/*
 * Casts the common stream base to its writing or reading kind, with std::logic_error when the
 * object is the other one.
 */
#include "common/foundation/ptstream.h"

optstream& ptstream::AsWriter()
{
    if (auto* writer = dynamic_cast<optstream*>(this))
        return *writer;
    throw std::logic_error("Serialize called to store on an input stream");
}

iptstream& ptstream::AsReader()
{
    if (auto* reader = dynamic_cast<iptstream*>(this))
        return *reader;
    throw std::logic_error("Serialize called to load from an output stream");
}
