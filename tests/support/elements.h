#pragma once
// Elements of what a test reads, for checks: nullopt where there is none, so the check
// fails at its own line instead of reading past the end.
#include <cstddef>
#include <optional>
#include <type_traits>

template <typename Items>
auto ElementAt(const Items& items, std::size_t index) -> std::optional<std::decay_t<decltype(items[index])>>
{
    if (index >= items.size())
        return std::nullopt;
    return items[index];
}

template <typename Items>
auto LastOf(const Items& items) -> std::optional<std::decay_t<decltype(items.back())>>
{
    if (items.empty())
        return std::nullopt;
    return items.back();
}
