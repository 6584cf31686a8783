// Reads arbitrary bytes as an object stream of the fixture family. A damaged stream must
// fail with std::runtime_error and leave nothing behind; a stream that reads whole must
// write back, and that text must read back to a graph that writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tests/foundation/persist_fixture.h"

namespace {

// The root read from bytes (owned by the caller), or null when the stream is refused.
Persistent* ReadRoot(const std::string& bytes)
{
    Persistent* root = nullptr;
    try {
        iptstream in(bytes, StreamSource::Memory);
        in.ReadPointer(root);
        in.Close();
        return root;
    } catch (const std::runtime_error&) {
        delete root;
        return nullptr;
    }
}

std::string Write(Persistent* root)
{
    optstream out;
    out.WritePointer(root);
    return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Persistent* root = ReadRoot(std::string(reinterpret_cast<const char*>(data), size));
    if (root == nullptr)
        return 0;
    const std::string written = Write(root);
    delete root;
    Persistent* again = ReadRoot(written);
    if (again == nullptr)
        std::abort();  // what the writer wrote must read back
    const bool stable = Write(again) == written;
    delete again;
    if (!stable)
        std::abort();
    return 0;
}
