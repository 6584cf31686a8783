/*
 * Keeps one atomic counter, so threads may read it while another advances it.
 */
#include "common/platform/commandturn.h"

#include <atomic>

namespace {

std::atomic<std::uint64_t> g_turn{0};

}  // namespace

std::uint64_t CurrentCommandTurn()
{
    return g_turn.load();
}

void BeginCommandTurn()
{
    ++g_turn;
}
