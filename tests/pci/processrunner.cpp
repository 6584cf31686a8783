/*
 * Runs a program to its end and collects its output, errors and exit code. RunProcess forks a
 * child that redirects its streams into two pipes, while the parent drains both and then reaps it.
 */
#include "processrunner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

#include "testpaths.h"

namespace {

// Reads both pipes until both are closed, so neither child stream can fill and block.
void Drain(int outFd, int errFd, ProcessResult& result)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            // A hang-up without data also sets revents, so the read below runs and returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can still be waited on.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& directory, const std::map<std::string, std::string>& environment)
{
    int out[2], err[2];
    ProcessResult result;
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return result;
    const pid_t child = fork();
    if (child == 0) {
        // The copies made by dup2 lose O_CLOEXEC and survive execv; the original pipe ends close
        // there.
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, STDIN_FILENO);
        for (const auto& [name, value] : environment) {
            // An empty value removes the variable instead of setting it empty.
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        // A relative program path is resolved against this directory.
        if (chdir(directory.c_str()) != 0)
            _exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // While the parent held a write end, Drain would never see end of file.
    close(out[1]);
    close(err[1]);
    Drain(out[0], err[0], result);
    int status = 0;
    // After a failed fork or death by signal, exitCode keeps its initial value.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

std::string PcidiagPath()
{
    return std::string(PCITEST_BINARY_DIR) + "/bin/pcidiag";
}

std::string MachinePath(const std::string& name)
{
    return TestSourceDir() + "/tests/machines/" + name;
}
