#include "common/testframework/replylist.h"

#include "common/foundation/allocator.h"
#include "common/hwaccess/resultstring.h"

ReplyList::~ReplyList()
{
    while (!blocks_.empty()) {
        ReleaseLast();
    }
}

const char* ReplyList::Push(const std::string& answer)
{
    blocks_.push_back(nullptr);  // room first, so the copy cannot be lost
    blocks_.back() = DuplicateResultString(answer.c_str());
    return blocks_.back();
}

void ReplyList::ReleaseLast()
{
    if (blocks_.empty()) {
        return;
    }
    PmrFree(blocks_.back());
    blocks_.pop_back();
}
