/*
 * Derives the server's identity from the SMBIOS document and the running kernel from uname. The
 * dvm functions fetch the document at each call and hand it to derivations such as MachineIdOf or
 * ProductNameOf, which work on whatever document they are given. Nothing is cached here, so a
 * caller that needs several values from one document should use the derivations. Parsing failures
 * can throw; dvmGetMachineOrProductId and dvmIsMachineIdUnknown catch them, the other functions
 * let them through.
 */
#include "common/system/systemidentity.h"

#include <cctype>
#include <exception>
#include <vector>

#include <sys/utsname.h>

#include <boost/lexical_cast.hpp>

#include "common/foundation/debuglog.h"
#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosdocument.h"

namespace {

constexpr const char* kServerIdPath = "structure[@type='195']/property[@name='ServerSystemID']/@value";
constexpr const char* kBoardProductPath = "structure[@#name='BOARDINFO']/property[@name='product']/@value";
constexpr const char* kProductNamePath = "structure[@#name='sysInfo']/property[@name='productName']/@value";
constexpr const char* kAcpiPath =
    "structure[@type='0']/structure[@name='bioscharacteristics']/property[@name='acpi_support']/@value";

// Runs of dots split the text: "3..10.1" gives "3", "10", "1" (no empty last piece).
std::vector<std::string> SplitAtDots(const std::string& text)
{
    // Starting with one piece keeps back() valid and makes the result never empty: "" gives one
    // empty piece, and ".5" gives "" and "5".
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '.')
            pieces.back() += text[i];
        else if (i + 1 < text.size() && text[i + 1] != '.')
            pieces.emplace_back();
    }
    return pieces;
}

// The digits of the first match of "[gG]e*n*([0-9]+)" in text, or empty. The letters
// and the digits are disjoint classes, so a greedy scan from each 'g' is the match.
std::string GenerationDigits(const std::string& text)
{
    // A 'g' without a number does not end the search: in "Storage Gen10" the first 'g' is followed
    // by "e" and a blank, so the scan goes on to "Gen10" and returns "10".
    for (std::size_t start = 0; start < text.size(); ++start) {
        if (text[start] != 'g' && text[start] != 'G')
            continue;
        std::size_t i = start + 1;
        while (i < text.size() && text[i] == 'e')
            ++i;
        while (i < text.size() && text[i] == 'n')
            ++i;
        std::size_t end = i;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end > i)
            return text.substr(i, end - i);
    }
    return "";
}

}  // namespace

std::uint16_t ParseUShort(const std::string& text, int base)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const bool prefixed = text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0;
    const auto isDigit = [base](char c) { return DigitValue(c) >= 0 && DigitValue(c) < base; };
    // The prefix is skipped only when a hex digit follows, so "0x1F" gives 31 while "0x" alone
    // reads as its leading "0".
    if (base == 16 && prefixed && i + 2 < text.size() && isDigit(text[i + 2]))
        i += 2;
    unsigned long value = 0;
    bool any = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(DigitValue(text[i]));
        // Testing after each digit keeps value at 16 bits before the next multiplication, so even
        // a very long text cannot overflow it; "1FFFF" in base 16 gives 0.
        if (value > 0xFFFF)
            return 0;
        any = true;
    }
    return any ? static_cast<std::uint16_t>(value) : 0;
}

std::uint16_t MachineIdOf(const XmlObject& document)
{
    const std::string serverId = document.GetValue(kServerIdPath, "");
    std::uint16_t id = 0;
    if (!serverId.empty())
        id = ParseUShort(serverId.substr(serverId.size() - 4), 16);  // shorter: std::out_of_range
    if (id == 0) {
        const std::string product = document.GetValue(kBoardProductPath, "");
        // The board product counts only when its last character is a lower-case 'h': "0B4Ch"
        // becomes "0B4C" and gives 2892. The empty check comes first because size() - 1 would
        // wrap.
        if (!product.empty() && product.rfind('h') == product.size() - 1)
            id = ParseUShort(product.substr(0, product.size() - 1), 16);
    }
    return id;
}

std::uint16_t dvmGetMachineId()
{
    return MachineIdOf(GetSmbiosDocument());
}

std::string ProductNameOf(const XmlObject& document)
{
    return document.GetValue(kProductNamePath, "");
}

std::string dvmGetProductName()
{
    return ProductNameOf(GetSmbiosDocument());
}

std::string dvmGetMachineOrProductId()
{
    std::uint16_t id = 0;
    bool read = false;
    try {
        id = dvmGetMachineId();
        read = true;
    } catch (const std::exception& e) {
        LogMessage("dvmGetMachineOrProductId:: Couldn't get MachineId: %s\n", e.what());
    } catch (...) {
        LogMessage("dvmGetMachineOrProductId:: Unknown Exception in dvmGetMachineId\n");
    }
    // An id read as 0 leaves "0" here and a failed read leaves "". This text is returned at the
    // end only if the product name lookup throws; an empty product name is returned as it is.
    const std::string idText = read ? FormatString("%X", id) : "";
    if (id != 0)
        return idText;
    try {
        return dvmGetProductName();
    } catch (const std::exception& e) {
        LogMessage("dvmGetMachineOrProductId:: Exception in dvmGetProductName: %s\n", e.what());
    } catch (...) {
        LogMessage("dvmGetMachineOrProductId:: Unknown Exception in dvmGetProductName\n");
    }
    return idText;
}

bool dvmIsMachineIdUnknown()
{
    // A document that cannot be read or parsed counts as unknown, so this query does not throw.
    try {
        return dvmGetMachineId() == 0;
    } catch (...) {
        return true;
    }
}

int ServerGenerationOf(const std::string& productName)
{
    const std::string digits = GenerationDigits(productName);
    return digits.empty() ? 0 : boost::lexical_cast<int>(digits);  // too long: boost::bad_lexical_cast
}

int dvmGetServerGeneration()
{
    return ServerGenerationOf(dvmGetProductName());
}

bool AcpiSupportedIn(const XmlObject& document)
{
    // The document may hold the word translated into the locale it was built under.
    const std::string value = document.GetValue(kAcpiPath, "");
    // The empty check keeps an absent property from matching if the translation were empty.
    return value == "Yes" || (!value.empty() && value == Translate("Yes"));
}

bool dvmIsAcpiSupported()
{
    return AcpiSupportedIn(GetSmbiosDocument());
}

std::string dvmGetKernelVersion()
{
    utsname names{};
    // A failing uname gives the empty text, which IsKernelVersionSupported logs and rejects.
    return uname(&names) == 0 ? names.release : "";
}

bool dvmIsKernelVersionSupported()
{
    return IsKernelVersionSupported(dvmGetKernelVersion());
}

bool IsKernelVersionSupported(const std::string& version)
{
    if (version.empty()) {
        LogMessage("Could not get the kernel version\n");
        return false;
    }
    const std::vector<std::string> pieces = SplitAtDots(version);
    if (pieces.size() < 2)
        return false;
    LogMessage("kernelVersionMajorString = %s\n", pieces[0].c_str());
    LogMessage("kernelVersionMinorString = %s\n", pieces[1].c_str());
    // lexical_cast takes the whole piece or throws boost::bad_lexical_cast. Only the first two
    // pieces are converted, so the suffix in "5.15.0-generic" does no harm: major is 5 and minor
    // is 15.
    const auto major = boost::lexical_cast<unsigned>(pieces[0]);
    const auto minor = boost::lexical_cast<unsigned>(pieces[1]);
    LogMessage("Kernel Version is: %d.%d\n", static_cast<int>(major), static_cast<int>(minor));
    return major >= 3 && minor > 4;
}
