#pragma once
#include <string>

class XmlObject;

// Loads a message or error catalog into root. A file that does not parse is logged with
// its name and the parser's reason and yields nothing, so one damaged catalog never
// stops the others or the component. False when the file gave nothing to read.
bool LoadCatalogFile(XmlObject& root, const std::string& fileName);
