#pragma once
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
