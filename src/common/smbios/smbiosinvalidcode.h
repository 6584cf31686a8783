#pragma once
#include <string>

class XmlObject;

// A code that a decoder's name table lacks: appends to the parent, at once and so before
// the record being built, the "Invalid SMBIOS record" error whose text is the translated
// pattern filled with the record's type and the code, and answers the "invalid (%02xh)"
// text that stands in the record where the name would.
std::string ReportInvalidSmbiosCode(XmlObject& parent, int type, const char* pattern, unsigned code);
