#pragma once
#include <cstdint>

// The host's commands counted in turn: what one command learnt about a resource it could
// not reach (a lock held elsewhere) holds for the rest of that command, not the next.
// 0 before the first command.
std::uint64_t CurrentCommandTurn();
// Starts the next command's turn.
void BeginCommandTurn();
