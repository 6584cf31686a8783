#pragma once
// Work done in a child process: as another user (so that a test run as root can act
// as a hostile or ordinary user), and under an alarm (so that work that blocks fails
// the test instead of hanging it).
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

// The unprivileged user a test run as root acts as.
inline constexpr uid_t kNobody = 65534;

// Runs body in a child process and answers whether it returned true. When this process
// is root and user is given, the child runs as that user (same-numbered group, no
// others); a child still running after `seconds` is ended by SIGALRM.
inline bool InChildProcess(const std::function<bool()>& body, int user = -1, unsigned seconds = 30)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        alarm(seconds);
        if (user >= 0 && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(user)) != 0 ||
             setuid(static_cast<uid_t>(user)) != 0))
            _exit(2);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
