/*
 * Keeps copies of the answers given to the host and frees them newest first, with one mutex
 * guarding each access.
 */
#include "common/testframework/replylist.h"

#include "common/foundation/allocator.h"
#include "common/testframework/resultstring.h"

const char* ReplyList::Push(const std::string& answer)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    blocks_.push_back(nullptr);  // room first, so the copy cannot be lost
    // When the copy fails, the null entry stays, so every completed Push still matches one
    // ReleaseLast.
    blocks_.back() = DuplicateResultString(answer.c_str());
    return blocks_.back();
}

void ReplyList::ReleaseLast()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (blocks_.empty()) {
        return;
    }
    PmrFree(blocks_.back());
    blocks_.pop_back();
}

std::size_t ReplyList::Size() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return blocks_.size();
}
