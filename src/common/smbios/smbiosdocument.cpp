#include "common/smbios/smbiosdocument.h"

#include <cstdio>
#include <mutex>

#include "common/foundation/debuglog.h"
#include "common/foundation/translator.h"
#include "common/foundation/writablefile.h"
#include "common/platform/windowsnamedsemaphore.h"
#include "common/smbios/smbiossources.h"

const char* const kSmbiosMutexName = "legacy_smbios_mutex";
const unsigned kSmbiosLockSeconds = 60;

namespace {

// Touched only while both locks are held.
XmlObject g_document;
bool g_built = false;
// The named lock is a file lock, which orders processes but gives this process's
// threads no ordering of memory; they also pass this mutex.
std::mutex g_threads;

}  // namespace

XmlObject MakeSmbiosRoot()
{
    XmlObject root;
    root.SetName("structure");
    root.SetAttribute("name", Translate("SMBIOS"));
    root.SetAttribute("caption", Translate("SMBIOS Information"));
    root.SetAttribute("description",
                      Translate("System Management BIOS (or SMBIOS) reports various computer system attributes"));
    root.SetAttribute("techDetail", "1");
    return root;
}

XmlObject GetSmbiosDocument()
{
    const std::lock_guard<std::mutex> threads(g_threads);
    // The named lock is crash-safe: a holder that dies releases it; one that hangs stalls
    // this reader for a minute at most.
    WindowsNamedSemaphore lock(kSmbiosMutexName, kSmbiosLockSeconds, true);
    if (!g_built) {
        XmlObject root = MakeSmbiosRoot();
        LoadSmbios(root);
        g_document = std::move(root);
        g_built = true;
    }
    return XmlObject(g_document);
}

std::string GetSmbiosXml()
{
    const std::string text = GetSmbiosDocument().ToString();
    if (IsDebugEnabled()) {
        if (std::FILE* file = OpenStreamForWriting("smbios.xml", false)) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fputc('\n', file);
            std::fclose(file);
        }
    }
    return text;
}
