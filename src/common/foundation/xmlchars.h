#pragma once

// The character classes of the XML model and parser. Bytes are not decoded: an XML
// character is 0x09, 0x0A, 0x0D or 0x20..0xFE; a blank is 0x09, 0x0A, 0x0D or 0x20.
bool IsXmlChar(unsigned char c);
bool IsXmlSpace(unsigned char c);
