#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/platform/thread.h"

class Test;

// One operator question asked on a thread of its own. The answer is valid once the
// thread has finished (IsFinished); the destructor joins the thread, so a prompt is
// never deleted while it runs.
class ConcurrentPrompt : public Thread {
public:
    using OptionList = std::vector<std::string>;

    ConcurrentPrompt(Test* test, std::string text, OptionList options, std::string type, std::string width,
                     std::string height, std::string image);
    ~ConcurrentPrompt() override;

    void Run() override;
    // The index of the chosen option; -1 until answered, and when the question failed.
    std::int32_t GetAnswer() const { return answer_; }
    // The caption of the failure that ended the question (for instance no usable
    // answer); empty when there was none. Valid once the thread has finished.
    const std::string& GetFailure() const { return failure_; }

private:
    std::atomic<std::int32_t> answer_{-1};
    Test* test_;
    std::string text_;
    OptionList options_;
    std::string type_;
    std::string width_;
    std::string height_;
    std::string image_;
    std::string failure_;
};
