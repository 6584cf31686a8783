/*
 * Turns Windows-style library names into Linux shared object names and loads, searches and
 * releases the libraries through the dynamic loader. loadLibraryOrThrow translates the name, then
 * Open prefers a file beside this library to the loader's own search. A failed load throws,
 * whereas a failed lookup gives null and a failed release gives false.
 */
#include "common/platform/dynamiclibrary.h"

#include <cerrno>
#include <stdexcept>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/foundation/debuglog.h"
#include "common/foundation/textutil.h"

namespace {

constexpr std::size_t kMaxFunctionName = 250;

bool EndsWithDll(const std::string& name)
{
    // A bare ".dll" has no name in front and does not count.
    return name.size() > 4 && CompareNoCase(name.substr(name.size() - 4), ".dll") == 0;
}

// The directory this library was loaded from, with a trailing '/'; empty when unknown.
// Linked into a program, the loader names the program as it was started (possibly
// relative), so the kernel's absolute name of the program is used instead.
std::string OwnDirectory()
{
    static const char anchor = 0;  // any object of this library locates it
    Dl_info info{};
    if (dladdr(&anchor, &info) == 0 || !info.dli_fname) {
        return "";
    }
    std::string path = info.dli_fname;
    if (path.empty() || path.front() != '/') {
        char program[4096] = {};
        // readlink adds no terminator, so the string is built from the length it returns.
        ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
        path = length > 0 ? std::string(program, static_cast<std::size_t>(length)) : "";
    }
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool IsRegularFile(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

ModuleHandle Open(const std::string& name)
{
    if (name.find('/') == std::string::npos) {
        std::string directory = OwnDirectory();
        std::string local = directory + name;
        // A missing local file falls through to the loader's search; one that exists but fails to
        // load is not looked for elsewhere.
        if (!directory.empty() && IsRegularFile(local)) {
            // RTLD_NOW makes unresolved symbols fail here and not at a later call.
            return dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    }
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

std::string sharedObjectName(const std::string& fileName)
{
    std::string name = fileName;
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (!EndsWithDll(name)) {
        return name;
    }
    std::size_t fileStart = name.rfind('/') + 1;  // npos + 1 == 0
    // For "bin\tkrci.dll" fileStart is 4 and five characters remain, giving "bin/libtkrci.so".
    return name.substr(0, fileStart) + "lib" + name.substr(fileStart, name.size() - fileStart - 4) + ".so";
}

ModuleHandle loadLibraryOrThrow(const std::string& fileName)
{
    // dlopen need not set errno, so an older value would otherwise be reported; ELIBACC stands in
    // when it stays 0.
    errno = 0;
    ModuleHandle module = Open(sharedObjectName(fileName));
    if (!module) {
        int code = errno != 0 ? errno : ELIBACC;
        // Reading dlerror also clears it, so the text is fetched once and kept.
        const char* reason = dlerror();
        LogMessage("%s\n", reason ? reason : "dlopen failed");
        throw std::runtime_error("LoadLibrary " + fileName + " failed: rc=" + std::to_string(code));
    }
    return module;
}

void* getProcAddressChecked(ModuleHandle module, const char* functionName)
{
    if (!module || !functionName || std::strlen(functionName) >= kMaxFunctionName) {
        return nullptr;
    }
    return dlsym(module, functionName);
}

bool freeLibrary(ModuleHandle module)
{
    return module && dlclose(module) == 0;
}

std::string moduleBaseName(const std::string& path)
{
    std::size_t separator = path.find_last_of("\\/");
    std::string file = separator == std::string::npos ? path : path.substr(separator + 1);
    // The match is case-sensitive and takes the first occurrence: "a.dll.bak" gives "a".
    std::size_t dll = file.find(".dll");
    return dll == std::string::npos ? file : file.substr(0, dll);
}
