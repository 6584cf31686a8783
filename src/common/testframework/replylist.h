#pragma once
#include <string>
#include <vector>

// Answers handed to the host, newest last, until the host releases them. Each list is
// kept per calling thread: a host that cancels on a second thread while a test runs
// releases only its own answers there, never one the other thread is still reading.
class ReplyList {
public:
    ReplyList() = default;
    ReplyList(const ReplyList&) = delete;
    ReplyList& operator=(const ReplyList&) = delete;
    // A thread that ends can release nothing more: what it left is released with it.
    ~ReplyList();

    // A heap copy of the answer, kept on the list; null when memory runs out.
    const char* Push(const std::string& answer);
    // Releases the newest block; nothing on an empty list.
    void ReleaseLast();
    std::size_t Size() const { return blocks_.size(); }

private:
    std::vector<char*> blocks_;
};
