#pragma once

// Whole-file lock against other processes, flock(2) on the open descriptor (a lock
// that, unlike fcntl locks, is not dropped when another descriptor of the file is
// closed). A lock held elsewhere is tried for again once a second, 10 attempts in
// all (the pause is SleepMs); after that the caller goes on without the lock (false).
// Within a command (see CommandLockWaits) the pauses come out of the command's one
// allowance; once it is spent, a held lock is tried once and passed over.
bool lockWholeFile(int fd);
void unlockWholeFile(int fd);
// One attempt that does not wait (EINTR is not a refusal and is retried at once);
// false with errno EWOULDBLOCK when another holds the lock.
bool tryLockWholeFile(int fd);

// While one lives, the lock waits of the process share one allowance of 9 pauses (9 s),
// what one held lock may cost: a command that reads a held file again and again (the
// per-system configuration is read afresh at every query, so that a change shows at
// once) then waits 9 s in all, not 9 s per read. Bounding the waits rather than reading
// such a file once per command keeps every read current and covers every locked file.
// Overlapping scopes (commands on several threads) share the first one's allowance; a
// fresh one begins when none is open. Outside any scope each lock keeps its own 9.
class CommandLockWaits {
public:
    CommandLockWaits();
    ~CommandLockWaits();
    CommandLockWaits(const CommandLockWaits&) = delete;
    CommandLockWaits& operator=(const CommandLockWaits&) = delete;
};
