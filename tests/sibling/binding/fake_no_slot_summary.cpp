// A sibling library without a slot summary (but with its release entry point) and with
// a PCI summary whose releases are counted.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_releases = 0;
int g_slotReleases = 0;
}  // namespace

FAKE_EXPORT const char* GetPCISummary()
{
    return "<pciSummary/>";
}
FAKE_EXPORT void FreeLastPCISummaryResult()
{
    ++g_releases;
}
FAKE_EXPORT void FreeLastPCISlotSummaryResult()
{
    ++g_slotReleases;
}
FAKE_EXPORT int FakeReleases()
{
    return g_releases;
}
FAKE_EXPORT int FakeSlotReleases()
{
    return g_slotReleases;
}
