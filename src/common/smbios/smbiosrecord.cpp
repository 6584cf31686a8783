/*
 * Writes the identifying attributes of a record element and fills translated number patterns. The
 * handle is the key to the first part: its hex text serves as refnum, as the tail of the name and,
 * with an h, as the handle attribute. For the second, TranslatedNumberFormat reads a pattern once,
 * either splitting it around one simple directive or parsing it with boost::format, and each call
 * then inserts a number; a list of numbers goes straight to boost::format.
 */
#include "common/smbios/smbiosrecord.h"

#include <boost/format.hpp>
#include <cctype>
#include <charconv>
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

// With handle 0x0004, prefix "procInfo" and type 4 this gives refnum "0004", name "procInfo0004",
// an English caption ending in " - Type 4" and handle "0004h".
void AddSmbiosStructureHeader(XmlObject& record, const SmbiosStruct& structure, const std::string& caption,
                              const std::string& prefix, int type)
{
    const std::string refnum = FormatHandle(structure);
    const int lowType = type & 0xFF;
    record.SetName("structure");
    // The header's five attributes, and the array handle some records add.
    record.ReserveAttributes(6);
    record.SetAttribute("refnum", refnum);
    record.SetAttribute("name", prefix + refnum);
    SetIntegerAttribute(record, "type", lowType);
    record.SetAttribute("caption", caption + " - " + Translate("Type") + " " + std::to_string(lowType));
    SetHandleAttribute(record, structure);
}

std::string FormatTranslatedNumber(const std::string& pattern, long long number)
{
    return TranslatedNumberFormat(pattern)(number);
}

std::string FormatTranslatedNumbers(const std::string& pattern, std::initializer_list<long long> numbers)
{
    try {
        boost::format format(pattern);
        // all_error_bits contains both argument-count bits, so the XOR clears them: "%1% of %2%"
        // filled with only 3 gives "3 of ". A pattern that cannot be parsed throws in the
        // constructor above and is returned as it is.
        format.exceptions(boost::io::all_error_bits ^ (boost::io::too_many_args_bit | boost::io::too_few_args_bit));
        for (long long number : numbers)
            format % number;
        return format.str();
    } catch (const boost::io::format_error&) {
        return pattern;
    }
}

TranslatedNumberFormat::TranslatedNumberFormat(const std::string& pattern) : pattern_(pattern)
{
    if (SplitAtPlainDirective())
        return;
    try {
        format_.emplace(pattern);
        format_->exceptions(boost::io::all_error_bits ^ (boost::io::too_many_args_bit | boost::io::too_few_args_bit));
    } catch (const boost::io::format_error&) {
        format_.reset();
    }
}

// Accepts a pattern with exactly one percent sign, directly followed by d, u, x or X: "Slot %d
// used" splits into "Slot " and " used". "%5d", "%1%" and anything with "%%" are left to
// boost::format. The members are set only on success, so conversion_ otherwise stays 0.
bool TranslatedNumberFormat::SplitAtPlainDirective()
{
    const std::size_t percent = pattern_.find('%');
    if (percent == std::string::npos || percent + 1 >= pattern_.size() ||
        pattern_.find('%', percent + 1) != std::string::npos)
        return false;
    const char conversion = pattern_[percent + 1];
    if (conversion != 'd' && conversion != 'u' && conversion != 'x' && conversion != 'X')
        return false;
    conversion_ = conversion;
    prefix_ = pattern_.substr(0, percent);
    suffix_ = pattern_.substr(percent + 2);
    return true;
}

std::string TranslatedNumberFormat::operator()(long long number)
{
    if (conversion_ != 0) {
        char digits[24];
        const bool hex = conversion_ == 'x' || conversion_ == 'X';
        // A long long takes at most 20 characters with its sign, so the buffer always suffices.
        // to_chars writes hex in lower case and negative numbers with a minus sign: -10 under %X
        // gives "-A".
        const char* end = std::to_chars(digits, digits + sizeof digits, number, hex ? 16 : 10).ptr;
        std::string text = prefix_;
        for (const char* c = digits; c != end; ++c)
            text += conversion_ == 'X' ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        return text + suffix_;
    }
    if (!format_)
        return pattern_;
    try {
        // Drops the number of the previous call so that the parsed pattern can be filled again.
        format_->clear();
        return (*format_ % number).str();
    } catch (const boost::io::format_error&) {
        return pattern_;
    }
}
