/*
 * Carries one IPMI request to the management controller over a DeviceChannel and brings back the
 * answer. ExchangeImbRequest checks its arguments, then sends, waits and receives in that order,
 * and the first step that fails ends the exchange with its status. The id drawn from g_nextId ties
 * the steps together: it goes out with the request and must come back with the answer.
 */
#include "standins/linux/imbexchange.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <linux/ipmi.h>
#include <sys/ioctl.h>

#include "standins/linux/linuxipmidevice.h"

namespace {

// The longest message the kernel carries.
constexpr std::size_t kMaxMessage = 272;

// Atomic so that concurrent exchanges draw different ids.
std::atomic<long> g_nextId{1};

bool Valid(const imb::Request& request, int timeoutMs, const std::uint8_t* answer, const int* answerLength,
           const std::uint8_t* completionCode)
{
    // A null answer passes only with a capacity of 0, and null data only with a length of 0. The
    // size limit also keeps Send's cast of the length to unsigned short exact.
    return timeoutMs >= 0 && answerLength != nullptr && *answerLength >= 0 && completionCode != nullptr &&
           (answer != nullptr || *answerLength == 0) && request.dataLength >= 0 &&
           static_cast<std::size_t>(request.dataLength) <= kMaxMessage &&
           (request.data != nullptr || request.dataLength == 0);
}

std::uint32_t Send(DeviceChannel& device, const imb::Request& request, long id)
{
    ipmi_system_interface_addr address;
    std::memset(&address, 0, sizeof address);
    address.addr_type = IPMI_SYSTEM_INTERFACE_ADDR_TYPE;
    address.channel = IPMI_BMC_CHANNEL;
    address.lun = request.responderLun;
    ipmi_req block;
    std::memset(&block, 0, sizeof block);
    // The block only points to the address and the data, so both must live until Control returns.
    block.addr = reinterpret_cast<unsigned char*>(&address);
    block.addr_len = sizeof address;
    block.msgid = id;
    block.msg.netfn = request.netFunction;
    block.msg.cmd = request.command;
    block.msg.data_len = static_cast<unsigned short>(request.dataLength);
    block.msg.data = const_cast<unsigned char*>(request.data);
    std::uint32_t returned = 0;
    return device.Control(IPMICTL_SEND_COMMAND, &block, sizeof block, nullptr, 0, returned) == 0 ? imb::kOk
                                                                                                 : imb::kError;
}

std::uint32_t Await(DeviceChannel& device, int timeoutMs)
{
    const auto wait = static_cast<std::uint32_t>(timeoutMs);
    std::uint32_t returned = 0;
    const std::uint32_t error = device.Control(kIpmiWaitCode, &wait, sizeof wait, nullptr, 0, returned);
    if (error == 0)
        return imb::kOk;
    // A time-out keeps its own status so that callers can tell a silent controller from a failed
    // device.
    return error == ETIMEDOUT ? imb::kTimedOut : imb::kError;
}

}  // namespace

std::uint32_t ExchangeImbRequest(DeviceChannel& device, const imb::Request& request, int timeoutMs,
                                 std::uint8_t* answer, int* answerLength, std::uint8_t* completionCode)
{
    // Failures return before the outputs are written, so *answerLength and *completionCode change
    // on success alone.
    if (!Valid(request, timeoutMs, answer, answerLength, completionCode))
        return imb::kInvalid;
    const long id = g_nextId++;
    if (std::uint32_t status = Send(device, request, id))
        return status;
    if (std::uint32_t status = Await(device, timeoutMs))
        return status;
    ipmi_addr address;
    std::memset(&address, 0, sizeof address);
    unsigned char message[kMaxMessage] = {};
    ipmi_recv block;
    std::memset(&block, 0, sizeof block);
    block.addr = reinterpret_cast<unsigned char*>(&address);
    block.addr_len = sizeof address;
    block.msg.data = message;
    block.msg.data_len = sizeof message;
    std::uint32_t returned = 0;
    if (device.Control(IPMICTL_RECEIVE_MSG_TRUNC, nullptr, 0, &block, sizeof block, returned) != 0 ||
        returned != sizeof block)
        return imb::kError;
    // Another message than our answer, or one without even a completion code.
    if (block.recv_type != IPMI_RESPONSE_RECV_TYPE || block.msgid != id || block.msg.data_len == 0 ||
        block.msg.data_len > sizeof message)
        return imb::kError;
    *completionCode = message[0];
    // The first byte is the completion code, and the check above keeps data_len at 1 or more, so
    // the subtraction cannot wrap. An answer of 5 bytes with room for 3 stores 3 of its 4 data
    // bytes.
    const auto count = std::min<std::size_t>(block.msg.data_len - 1u, static_cast<std::size_t>(*answerLength));
    if (count > 0)
        std::memcpy(answer, message + 1, count);
    *answerLength = static_cast<int>(count);
    return imb::kOk;
}
