/*
 * Turns Ctrl-C into a cancel command sent from an ordinary thread. The signal handler only writes
 * a byte to a pipe; the watcher thread blocks on the other end, copies the current command and
 * hands it to the callback. What the handler needs is kept in process-wide atomics, because it has
 * no object to work on.
 */
#include "host/cancelwatcher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace pcidiag {
namespace {

std::atomic<int> wakeFd{-1};
std::atomic<bool> testRunning{false};
std::atomic<int> interrupts{0};

// Async-signal-safe: the first Ctrl-C during a test wakes the watcher, anything else
// ends the program the way SIGINT does.
extern "C" void OnInterrupt(int signalNumber)
{
    // Interrupts are counted only while a test runs, so the left operand must stay first.
    if (testRunning && interrupts.fetch_add(1) == 0) {
        const char byte = 'c';
        const int saved = errno;
        [[maybe_unused]] const ssize_t written = write(wakeFd, &byte, 1);
        errno = saved;
        return;
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

}  // namespace

CancelWatcher::CancelWatcher(std::function<void(const std::string&)> cancel) : cancel_(std::move(cancel))
{
    if (pipe2(pipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create the interrupt pipe");
    wakeFd = pipe_[1];
    thread_ = std::thread(&CancelWatcher::Watch, this);
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

CancelWatcher::~CancelWatcher()
{
    // The handler is removed before the pipe closes, and the read end stays open until the thread
    // has finished with it.
    signal(SIGINT, SIG_DFL);
    testRunning = false;
    wakeFd = -1;
    close(pipe_[1]);  // ends the watcher's read
    thread_.join();
    close(pipe_[0]);
}

void CancelWatcher::SetRunning(const std::string& cancelCommand)
{
    const std::lock_guard lock(mutex_);
    cancelCommand_ = cancelCommand;
    testRunning = !cancelCommand.empty();
}

bool CancelWatcher::CancelRequested() const
{
    const std::lock_guard lock(mutex_);
    return cancelRequested_;
}

void CancelWatcher::Watch()
{
    char byte = 0;
    for (;;) {
        const ssize_t got = read(pipe_[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        std::string command;
        {
            // The command is copied under the lock and sent without it, so SetRunning and
            // CancelRequested do not wait for the callback.
            const std::lock_guard lock(mutex_);
            command = cancelCommand_;
            cancelRequested_ = !command.empty();
        }
        if (!command.empty())
            cancel_(command);
    }
}

}  // namespace pcidiag
