#pragma once
#include <chrono>
#include <filesystem>
#include <string>

// The temporary file a save writes beside its target, ".NAME.XXXXXX" in the target's
// directory. Its creator holds an exclusive flock on it for as long as it writes, so a
// leftover whose lock can be had belongs to no live save: the process that made it
// was killed, and the kernel released its lock.
class TempSibling {
public:
    // Creates the file (owner read and write only) and takes its lock; when Fd() is
    // negative, errno tells why.
    explicit TempSibling(const std::filesystem::path& target);
    ~TempSibling();
    TempSibling(const TempSibling&) = delete;
    TempSibling& operator=(const TempSibling&) = delete;

    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }
    // Closes the file (releasing the lock); false when a delayed write error shows.
    bool Close();
    // Removes the file (after a failed save).
    void Remove();

private:
    std::string path_;
    int fd_;
};

// How long a leftover must have gone unwritten before it is removed: a save of an
// older build, or another program's file of the same form, holds no lock on it.
inline constexpr std::chrono::seconds kLeftoverAge{600};

// Removes the leftovers of killed saves of target: files of the temporary form for
// this target, regular, owned by this user, linked once, unlocked and unwritten for
// kLeftoverAge. Anything else is left alone; failures are ignored.
void RemoveLeftoverTemporaries(const std::filesystem::path& target);
