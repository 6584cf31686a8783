/*
 * Keeps a running total of charged bytes and fails the line that would take it past the limit.
 */
#include "standins/sim/descriptionbudget.h"

#include <algorithm>
#include <string>

#include "standins/sim/descriptionline.h"

void DescriptionBudget::Charge(const DescriptionLine& line, std::size_t bytes)
{
    // Compared with what is left, because used_ + bytes could overflow.
    if (bytes > limit_ - used_)
        line.Fail("the description makes more than " + std::to_string(limit_) + " bytes in all");
    used_ += bytes;
}

void DescriptionBudget::Refund(std::size_t bytes)
{
    // Clamped so that the total cannot wrap below 0.
    used_ -= std::min(bytes, used_);
}
