// A sibling library whose PCI summary has no release entry point; every call's text
// carries the call's number.
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_calls = 0;
std::string g_text;
}  // namespace

FAKE_EXPORT const char* GetPCISummary()
{
    g_text = "<pciSummary call=\"" + std::to_string(++g_calls) + "\"/>";
    return g_text.c_str();
}
