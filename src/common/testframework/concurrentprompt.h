#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/platform/thread.h"

class Test;

// One operator question asked on a thread of its own. The answer is valid once the
// thread has finished (IsFinished); the owning test joins the thread before it deletes
// the prompt.
class ConcurrentPrompt : public Thread {
public:
    using OptionList = std::vector<std::string>;

    ConcurrentPrompt(Test* test, std::string text, OptionList options, std::string type,
                     std::string width, std::string height, std::string image);
    ~ConcurrentPrompt() override;

    void Run() override;
    std::int32_t GetAnswer() const { return answer_; }
    // Whether the question failed (for instance no usable answer); the text of the
    // failure.
    bool Failed() const { return !failure_.empty(); }
    const std::string& GetFailure() const { return failure_; }

private:
    std::atomic<std::int32_t> answer_{0};
    Test* test_;
    std::string text_;
    OptionList options_;
    std::string type_;
    std::string width_;
    std::string height_;
    std::string image_;
    std::string failure_;
};
