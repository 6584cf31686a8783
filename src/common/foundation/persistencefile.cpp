/*
 * Takes the persistence file name from the settings and decides by stat whether that path has a
 * state to restore.
 */
#include "common/foundation/persistencefile.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/foundation/xmlobject.h"

std::string PersistentFilename(const XmlObject& settings)
{
    return settings.GetAttribute("persistentFilename", "");
}

bool RestoresFrom(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode);
    // Only these two errors mean nothing is there; EACCES, for example, gives true.
    return errno != ENOENT && errno != ENOTDIR;
}
