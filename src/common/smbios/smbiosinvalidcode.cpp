/*
 * Reports a code that has no name as an error element in the parent and returns a placeholder text
 * for the caller's record.
 */
#include "common/smbios/smbiosinvalidcode.h"

#include <cstdio>

#include "common/foundation/pmrerror.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosrecord.h"

std::string ReportInvalidSmbiosCode(XmlObject& parent, int type, const char* pattern, unsigned code)
{
    PmrError error("Invalid SMBIOS record", FormatTranslatedNumbers(Translate(pattern), {type, code}));
    error.ApplyErrorCatalog("SMBIOS", "GetSMBIOS");
    parent.AddChild(error.ToXml());
    char text[24];
    // The mask keeps this to two digits: code 0x1C gives "invalid (1ch)".
    std::snprintf(text, sizeof text, "invalid (%02xh)", code & 0xFFu);
    return text;
}
