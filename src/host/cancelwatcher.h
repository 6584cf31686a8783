#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace pcidiag {

// Ctrl-C while a test runs: a second thread sends the component a cancelTest for that
// test (the component stops it before its next try). Ctrl-C while no test runs, or a
// second Ctrl-C, ends the program. One watcher per process.
class CancelWatcher {
public:
    // cancel is called on the watcher's thread with the cancelTest command text.
    explicit CancelWatcher(std::function<void(const std::string&)> cancel);
    CancelWatcher(const CancelWatcher&) = delete;
    CancelWatcher& operator=(const CancelWatcher&) = delete;
    ~CancelWatcher();

    // The cancelTest text to send for Ctrl-C from now on; empty: no test runs.
    void SetRunning(const std::string& cancelCommand);
    bool CancelRequested() const;

private:
    void Watch();

    std::function<void(const std::string&)> cancel_;
    mutable std::mutex mutex_;
    std::string cancelCommand_;
    bool cancelRequested_ = false;
    int pipe_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace pcidiag
