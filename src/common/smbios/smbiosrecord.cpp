#include "common/smbios/smbiosrecord.h"

#include <boost/format.hpp>
#include <cstdio>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosstruct.h"

std::string FormatHandle(const SmbiosStruct& structure)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(structure.Handle()));
    return text;
}

void SetHandleAttribute(XmlObject& record, const SmbiosStruct& structure)
{
    record.SetAttribute("handle", FormatHandle(structure) + "h");
}

void AddSmbiosStructureHeader(XmlObject& record, const SmbiosStruct& structure, const std::string& caption,
                              const std::string& prefix, int type)
{
    const std::string refnum = FormatHandle(structure);
    const int lowType = type & 0xFF;
    record.SetName("structure");
    record.SetAttribute("refnum", refnum);
    record.SetAttribute("name", prefix + refnum);
    SetIntegerAttribute(record, "type", lowType);
    record.SetAttribute("caption", caption + " - " + Translate("Type") + " " + std::to_string(lowType));
    SetHandleAttribute(record, structure);
}

std::string FormatTranslatedNumber(const std::string& pattern, long long number)
{
    return FormatTranslatedNumbers(pattern, {number});
}

std::string FormatTranslatedNumbers(const std::string& pattern, std::initializer_list<long long> numbers)
{
    try {
        boost::format format(pattern);
        format.exceptions(boost::io::all_error_bits ^ (boost::io::too_many_args_bit | boost::io::too_few_args_bit));
        for (long long number : numbers)
            format % number;
        return format.str();
    } catch (const boost::io::format_error&) {
        return pattern;
    }
}
