#pragma once
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// What a host callback received, and the answer it gives to prompts. One per process:
// the callback is a plain C function.
class HostRecorder {
public:
    static HostRecorder& Instance()
    {
        static HostRecorder recorder;
        return recorder;
    }

    // The callback to register: records the text, answers prompts with the set answer.
    static char* Callback(const char* xml)
    {
        HostRecorder& self = Instance();
        const std::lock_guard<std::mutex> lock(self.mutex_);
        self.received_.emplace_back(xml != nullptr ? xml : "");
        if (std::strstr(xml, "<diagPrompt") == nullptr || self.promptAnswer_.empty()) {
            return nullptr;
        }
        char* answer = new char[self.promptAnswer_.size() + 1];
        std::memcpy(answer, self.promptAnswer_.c_str(), self.promptAnswer_.size() + 1);
        return answer;
    }

    void Reset(const std::string& promptAnswer = "")
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        received_.clear();
        promptAnswer_ = promptAnswer;
    }
    std::vector<std::string> Received()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> received_;
    std::string promptAnswer_;
};
