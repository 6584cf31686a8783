#pragma once
#include <mutex>
#include <string>
#include <vector>

// Answers handed to the host, newest last, until the host releases them. One list serves
// every thread of the process: a host that calls from several threads releases the
// newest block of the whole list, so it orders its releases itself. A block is released
// only by ReleaseLast; blocks still listed when the list goes are left to the host.
class ReplyList {
public:
    ReplyList() = default;
    ReplyList(const ReplyList&) = delete;
    ReplyList& operator=(const ReplyList&) = delete;

    // A heap copy of the answer, kept on the list; null when memory runs out.
    const char* Push(const std::string& answer);
    // Releases the newest block; nothing on an empty list.
    void ReleaseLast();
    std::size_t Size() const;

private:
    mutable std::mutex mutex_;
    std::vector<char*> blocks_;
};
