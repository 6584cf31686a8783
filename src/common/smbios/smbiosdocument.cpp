#include "common/smbios/smbiosdocument.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "common/foundation/debuglog.h"
#include "common/foundation/translator.h"
#include "common/foundation/writablefile.h"
#include "common/platform/commandturn.h"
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
// The command whose request could not take the lock, and why.
std::uint64_t g_failedTurn = 0;
std::string g_failure;

// The lock, waited for at most once per command: a holder that hangs would otherwise
// stall every reader of the command (a discovery has more than a dozen) a minute each.
// After a failed wait the command's requests only try it, failing with the same reason.
std::unique_ptr<WindowsNamedSemaphore> TakeLock()
{
    const std::uint64_t turn = CurrentCommandTurn();
    if (!g_failure.empty() && g_failedTurn == turn) {
        std::unique_ptr<WindowsNamedSemaphore> lock;
        try {
            lock = std::make_unique<WindowsNamedSemaphore>(kSmbiosMutexName, 0, false);
        } catch (const std::runtime_error&) {
            // the lock still cannot be made: the same failure as before
        }
        if (lock == nullptr || !lock->TryObtainLock())
            throw std::runtime_error(g_failure);
        return lock;
    }
    try {
        return std::make_unique<WindowsNamedSemaphore>(kSmbiosMutexName, kSmbiosLockSeconds, true);
    } catch (const std::runtime_error& error) {
        g_failedTurn = turn;
        g_failure = error.what();
        throw;
    }
}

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
    // the command for a minute at most.
    const std::unique_ptr<WindowsNamedSemaphore> lock = TakeLock();
    if (!g_built) {
        XmlObject root = MakeSmbiosRoot();
        LoadSmbios(root);
        g_document = std::move(root);
        g_built = true;
    }
    return XmlObject(g_document);
}

void ResetSmbiosDocument()
{
    const std::lock_guard<std::mutex> threads(g_threads);
    g_document = XmlObject();
    g_built = false;
    g_failedTurn = 0;
    g_failure.clear();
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

std::string SmbiosFailureOfThisCommand()
{
    const std::lock_guard<std::mutex> threads(g_threads);
    return g_failedTurn == CurrentCommandTurn() ? g_failure : std::string();
}
