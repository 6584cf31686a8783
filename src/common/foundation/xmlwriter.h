#pragma once
#include <string>

class XmlObject;

// Appends the text form of element and its subtree to out, indented by each element's
// depth, or (relative) as if element stood at depth 0.
void WriteXml(std::string& out, const XmlObject& element, bool relative = false);
