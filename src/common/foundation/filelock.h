#pragma once

// Whole-file lock against other processes, flock(2) on the open descriptor (a lock
// that, unlike fcntl locks, is not dropped when another descriptor of the file is
// closed). A lock held elsewhere is tried for again once a second, 10 attempts in
// all (the pause is SleepMs); after that the caller goes on without the lock (false).
bool lockWholeFile(int fd);
void unlockWholeFile(int fd);
// One attempt that does not wait (EINTR is not a refusal and is retried at once);
// false with errno EWOULDBLOCK when another holds the lock.
bool tryLockWholeFile(int fd);
