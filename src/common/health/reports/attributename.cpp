/*
 * Builds the name in a single pass over the caption, carrying one flag from a dropped blank to the
 * next character kept.
 */
#include "common/health/reports/attributename.h"

#include "common/foundation/textutil.h"

std::string makeAttributeName(std::string caption)
{
    std::string name;
    if (caption.empty())
        return name;
    name.reserve(caption.size());
    name += toLowerAscii(caption[0]);
    // A run of blanks sets the flag just once, so "a  b" gives aB.
    bool afterBlank = false;
    for (std::size_t i = 1; i < caption.size(); ++i) {
        const char c = caption[i];
        if (IsBlank(c)) {
            afterBlank = true;
        } else {
            name += afterBlank ? toUpperAscii(c) : c;
            afterBlank = false;
        }
    }
    return name;
}
