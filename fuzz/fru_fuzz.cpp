// Feeds arbitrary bytes to the FRU EEPROM parser as the EEPROM reader would: the header
// questions first, then the whole parse in both output forms. Each walked record must
// lie within the image and the walk must stay within its cap.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/foundation/xmlobject.h"
#include "common/management/fruparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> image(data, size);
    for (const bool deviceForm : {true, false}) {
        JexaFruParser parser;
        parser.SetName("fuzz");
        int area = 0;
        (void)parser.FindLastArea(image.first(std::min<std::size_t>(size, JexaFruParser::kHeaderSize)), area);
        (void)parser.CheckHeader(image);
        XmlObject result;
        parser.Parse(result, image, deviceForm ? 0u : 5u, deviceForm);
        (void)result.ToString();
        const auto& walked = parser.GetWalkedRecords();
        if (walked.size() > JexaFruParser::kMaxRecords)
            __builtin_trap();
        for (const auto& record : walked) {
            if (record.offset + 5 > size)
                __builtin_trap();
        }
    }
    return 0;
}
