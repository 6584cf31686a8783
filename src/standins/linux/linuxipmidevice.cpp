/*
 * Finds and opens the kernel's IPMI device and answers three requests on it: send a message, wait
 * for one and receive one. It keeps no state but the descriptor, so matching answers to requests
 * is left to the caller.
 */
#include "standins/linux/linuxipmidevice.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/ipmi.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

std::unique_ptr<DeviceChannel> LinuxIpmiChannel::Open(uint32_t& error)
{
    error = ENOENT;
    for (const char* path : {"/dev/ipmi0", "/dev/ipmi/0", "/dev/ipmidev/0"}) {
        int fd = ::open(path, O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            error = 0;
            return std::make_unique<LinuxIpmiChannel>(fd);
        }
        error = static_cast<uint32_t>(errno);
    }
    return nullptr;
}

// Takes over the descriptor, which the destructor closes.
LinuxIpmiChannel::LinuxIpmiChannel(int fd) : fd_(fd) {}

LinuxIpmiChannel::~LinuxIpmiChannel()
{
    ::close(fd_);
}

uint32_t LinuxIpmiChannel::Control(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                   uint32_t outputSize, uint32_t& returned)
{
    returned = 0;
    if (code == kIpmiWaitCode) {
        if (input == nullptr || inputSize < sizeof(uint32_t))
            return EINVAL;
        pollfd waiting{fd_, POLLIN, 0};
        // poll takes a negative time-out as waiting forever, so the top bit is cleared: 0xFFFFFFFF
        // becomes 0x7FFFFFFF milliseconds.
        int ready = ::poll(&waiting, 1, static_cast<int>(*static_cast<const uint32_t*>(input) & 0x7FFFFFFF));
        if (ready < 0)
            return static_cast<uint32_t>(errno);
        return ready == 0 ? ETIMEDOUT : 0;
    }
    if (code == IPMICTL_SEND_COMMAND && input != nullptr && inputSize == sizeof(ipmi_req)) {
        return ::ioctl(fd_, IPMICTL_SEND_COMMAND, const_cast<void*>(input)) < 0 ? static_cast<uint32_t>(errno) : 0;
    }
    if (code == IPMICTL_RECEIVE_MSG_TRUNC && output != nullptr && outputSize == sizeof(ipmi_recv)) {
        // With the truncating receive, EMSGSIZE means that the message was delivered but cut to
        // the buffer, so it counts as received.
        if (::ioctl(fd_, IPMICTL_RECEIVE_MSG_TRUNC, output) < 0 && errno != EMSGSIZE)
            return static_cast<uint32_t>(errno);
        returned = outputSize;
        return 0;
    }
    return EINVAL;
}
