/*
 * Turns a std::runtime_error from XmlObject::Load into a log line and false; exceptions of other
 * types still reach the caller.
 */
#include "common/foundation/catalogfile.h"

#include <stdexcept>

#include "common/foundation/debuglog.h"
#include "common/foundation/xmlobject.h"

bool LoadCatalogFile(XmlObject& root, const std::string& fileName)
{
    try {
        return root.Load(fileName, false, false, -1);
    } catch (const std::runtime_error& e) {
        LogMessage("The catalog %s was not loaded: %s\n", fileName.c_str(), e.what());
        return false;
    }
}
