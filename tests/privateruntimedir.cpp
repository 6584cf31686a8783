// Every test process gets a runtime directory of its own, so the named locks of parallel
// test processes never meet: a test on a fake wait clock would otherwise count another
// process's hold of a lock as its own minutes. Forked children share their parent's.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

class PrivateRuntimeDirectory {
public:
    PrivateRuntimeDirectory()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("pcitest-run-" + std::to_string(geteuid()) + "-XXXXXX"))
                .string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        path_ = pattern;
        setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~PrivateRuntimeDirectory()
    {
        if (!path_.empty() && getpid() == owner_) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }

private:
    std::string path_;
    pid_t owner_ = getpid();
};

const PrivateRuntimeDirectory g_runtime;

}  // namespace
