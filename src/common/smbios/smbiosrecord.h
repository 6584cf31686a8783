#pragma once
#include <boost/format.hpp>
#include <initializer_list>
#include <optional>
#include <string>

class SmbiosStruct;
class XmlObject;

// Turns an empty element into the record element of a structure: name "structure",
// attributes refnum, name (prefix + refnum), type, caption (caption + " - Type N") and
// handle, in that order. The caption comes translated.
void AddSmbiosStructureHeader(XmlObject& record, const SmbiosStruct& structure, const std::string& caption,
                              const std::string& prefix, int type);

// The handle as "%04X".
std::string FormatHandle(const SmbiosStruct& structure);
// Sets "handle" to the handle as "%04Xh".
void SetHandleAttribute(XmlObject& record, const SmbiosStruct& structure);

// Fills a translated pattern with one number. A catalog's pattern is not trusted to match
// the argument: a mismatch gives the pattern filled as far as it goes, never a crash.
std::string FormatTranslatedNumber(const std::string& pattern, long long number);
std::string FormatTranslatedNumbers(const std::string& pattern, std::initializer_list<long long> numbers);

// The same for one pattern filled again and again, read once. A pattern whose only
// directive is a plain %d, %u, %x or %X is filled without the general formatter.
class TranslatedNumberFormat {
public:
    explicit TranslatedNumberFormat(const std::string& pattern);
    std::string operator()(long long number);

private:
    bool SplitAtPlainDirective();

    std::string pattern_;
    std::string prefix_;
    std::string suffix_;
    char conversion_ = 0;                  // of the plain directive; 0 when there is none
    std::optional<boost::format> format_;  // the general form; empty when the pattern does not read
};
