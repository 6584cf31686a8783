#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/foundation/fileexists.h"
#include "common/foundation/writablefile.h"
#include "common/hwaccess/runmodes.h"
#include "common/testframework/exports.h"

namespace {

// The name comes from a command attribute: only a plain file name of the current
// directory may be created.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

void WriteMarker(const std::string& componentName)
{
    if (!dvmIsFactory() || !dvmIsDiagsCD() || componentName.find(".so") == std::string::npos ||
        !IsPlainFileName(componentName)) {
        return;
    }
    const std::string path = componentName + ".failure.version";
    if (fileExists(path)) {
        return;
    }
    // O_EXCL: an existing marker is never rewritten, even one made a moment ago.
    const int fd = OpenForWriting(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        return;
    }
    if (std::FILE* file = fdopen(fd, "w")) {
        std::fputs((VersionLine() + "\n").c_str(), file);
        std::fclose(file);
    } else {
        close(fd);
    }
}

}  // namespace

void CreateTestComponentFailureLogFile(const char* componentName)
{
    if (componentName == nullptr) {
        return;
    }
    try {
        WriteMarker(componentName);
    } catch (...) {
        // Best effort: the marker reports nothing.
    }
}
