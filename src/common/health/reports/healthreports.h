#pragma once
#include <cstdint>
#include <string>

class StructData;
class XmlObject;

// Small XML reports of the server's health settings for people to read: one element
// "structure" (name, caption, techDetail="1") with a "property" child per item, every
// caption translated. Without the health driver each is the empty text. Nothing here
// throws on a driver failure.

// One property per field of the value, in the order of its type's table.
void writePropertiesToXml(const StructData& value, XmlObject& element);

// "Resilient Memory Info": the memory-protection capabilities and configuration, each a
// translated Yes or No but the module and cartridge counts.
std::string buildResilientMemoryInfo();

// What "KRV Info" shows of a variable read into an area of 1000 bytes with `length`
// read back: the time-out "ZWHCPR" as the signed number of its byte 2 (0 when shorter),
// every other value as the text it holds, to its first zero byte and never past the area.
std::string krvValueText(const char* name, const unsigned char* area, std::uint32_t length);

// "KRV Info": the Kelvane, dial-in, dial-out and pager settings of ten ROM variables
// read through IPMI; a variable that cannot be read gives no item.
std::string buildKrvInfo();

// "APIC Info": the APIC mode the settings variable holds; no item when it cannot be read.
std::string buildApicInfo();
