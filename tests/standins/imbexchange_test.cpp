// The IPMI driver library's request and answer against a recording double of the
// kernel's IPMI device: the blocks it hands the kernel are checked byte for byte.
#include "standins/linux/imbexchange.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <linux/ipmi.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "standins/linux/linuxipmidevice.h"

namespace {

// Copies the object representation, padding included, so two structs compare equal only if their
// padding was set alike. The tests therefore zero what they expect before filling it.
template <typename T>
std::vector<std::uint8_t> BytesOf(const T& value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    return std::vector<std::uint8_t>(bytes, bytes + sizeof value);
}

// Records every request as the kernel would see it and answers with a scripted reply.
class RecordingIpmiDevice : public DeviceChannel {
public:
    std::vector<std::uint32_t> codes;
    // Address and data are copied out because the request holds only pointers to the sender's
    // buffers, which need not live beyond the call.
    std::vector<std::uint8_t> sentBlock, sentAddress, sentData, receiveBlock;
    std::uint32_t waitedMs = 0;
    std::uint32_t waitError = 0;
    int recvType = IPMI_RESPONSE_RECV_TYPE;
    // Added to the message id in the answer; anything but 0 makes it look like the answer to
    // another request.
    long idShift = 0;
    std::vector<std::uint8_t> reply;  // completion code first

    uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t& returned) override
    {
        // Noted before any check, so an unknown code is recorded too, and an empty list proves
        // that nothing was called.
        codes.push_back(code);
        returned = 0;
        if (code == IPMICTL_SEND_COMMAND) {
            EXPECT_EQ(inputSize, sizeof(ipmi_req));
            const auto& request = *static_cast<const ipmi_req*>(input);
            sentBlock = BytesOf(request);
            sentAddress.assign(request.addr, request.addr + request.addr_len);
            if (request.msg.data_len > 0)
                sentData.assign(request.msg.data, request.msg.data + request.msg.data_len);
            // Kept for the reply, which has to echo them; a send must therefore come before the
            // receive.
            id_ = request.msgid;
            netFunction_ = request.msg.netfn;
            command_ = request.msg.cmd;
            return 0;
        }
        if (code == kIpmiWaitCode) {
            EXPECT_EQ(inputSize, 4u);
            std::memcpy(&waitedMs, input, 4);
            return waitError;
        }
        if (code == IPMICTL_RECEIVE_MSG_TRUNC) {
            EXPECT_EQ(outputSize, sizeof(ipmi_recv));
            auto& answer = *static_cast<ipmi_recv*>(output);
            // The block is copied before the answer is written into it, because the tests check
            // what the caller offered.
            receiveBlock = BytesOf(answer);
            answer.recv_type = recvType;
            ipmi_system_interface_addr from{IPMI_SYSTEM_INTERFACE_ADDR_TYPE, IPMI_BMC_CHANNEL, 0};
            std::memcpy(answer.addr, &from, sizeof from);
            answer.addr_len = sizeof from;
            answer.msgid = id_ + idShift;
            // An IPMI response carries the request's net function plus one, such as 0x07 for 0x06.
            answer.msg.netfn = static_cast<unsigned char>(netFunction_ + 1);
            answer.msg.cmd = command_;
            // Delivers no more than the room offered: a reply of seven bytes into 272 gives seven,
            // and an empty reply leaves a length of 0, which means not even a completion code.
            const std::size_t fits = std::min<std::size_t>(reply.size(), answer.msg.data_len);
            if (fits > 0)
                std::memcpy(answer.msg.data, reply.data(), fits);
            answer.msg.data_len = static_cast<unsigned short>(fits);
            returned = outputSize;
            return 0;
        }
        return EINVAL;
    }

private:
    long id_ = 0;
    unsigned char netFunction_ = 0, command_ = 0;
};

TEST(ImbExchange, GetDeviceIdIsTheKernelRequestAndItsAnswer)
{
    RecordingIpmiDevice device;
    device.reply = {0x00, 0x20, 0x81, 0x03, 0x05, 0x02, 0xBF, 0x57, 0x01, 0x00, 0x22, 0x0B, 0x00, 0x00, 0x00, 0x00};
    const imb::Request request{0x01, 0x20, 0, 0x06, 0, nullptr, 0};
    std::uint8_t answer[64] = {};
    int length = sizeof answer;
    std::uint8_t completion = 0xEE;
    ASSERT_EQ(ExchangeImbRequest(device, request, 400, answer, &length, &completion), imb::kOk);

    // The order is part of the check: send, wait until an answer is there, then receive.
    EXPECT_EQ(device.codes,
              (std::vector<std::uint32_t>{IPMICTL_SEND_COMMAND, kIpmiWaitCode, IPMICTL_RECEIVE_MSG_TRUNC}));
    ASSERT_EQ(device.sentBlock.size(), sizeof(ipmi_req));
    ipmi_req sent;
    std::memcpy(&sent, device.sentBlock.data(), sizeof sent);
    // The expected block, with the addresses the library chose for its buffers.
    ipmi_req expected;
    // Zeroing covers the padding as well; the byte comparison would otherwise depend on what was
    // on the stack. It also requires the library to send a block whose padding is zero.
    std::memset(&expected, 0, sizeof expected);
    expected.addr = sent.addr;
    expected.addr_len = sizeof(ipmi_system_interface_addr);
    // The message id is the library's choice too: it is taken over from what was sent, so this
    // comparison says nothing about it.
    expected.msgid = sent.msgid;
    expected.msg.netfn = 0x06;
    expected.msg.cmd = 0x01;
    expected.msg.data_len = 0;
    expected.msg.data = nullptr;
    EXPECT_EQ(device.sentBlock, BytesOf(expected));
    ipmi_system_interface_addr address;
    std::memset(&address, 0, sizeof address);
    address.addr_type = IPMI_SYSTEM_INTERFACE_ADDR_TYPE;
    address.channel = IPMI_BMC_CHANNEL;
    address.lun = 0;
    EXPECT_EQ(device.sentAddress, BytesOf(address));
    EXPECT_TRUE(device.sentData.empty());
    EXPECT_EQ(device.waitedMs, 400u);

    // The receive block offers an address buffer of the kernel's size and the whole message.
    ipmi_recv offered;
    std::memcpy(&offered, device.receiveBlock.data(), sizeof offered);
    EXPECT_EQ(offered.addr_len, sizeof(ipmi_addr));
    // 272 is the kernel header's IPMI_MAX_MSG_LENGTH, and the completion code takes up the first
    // of these bytes.
    EXPECT_EQ(offered.msg.data_len, 272u);
    EXPECT_NE(offered.msg.data, nullptr);

    EXPECT_EQ(completion, 0x00);
    ASSERT_EQ(length, 15);
    EXPECT_EQ(std::vector<std::uint8_t>(answer, answer + length),
              std::vector<std::uint8_t>(device.reply.begin() + 1, device.reply.end()));
}

TEST(ImbExchange, RequestDataGoOutAsGivenAndTheAnswerIsCutToTheCapacity)
{
    RecordingIpmiDevice device;
    device.reply = {0xC1, 1, 2, 3, 4, 5, 6};
    const std::uint8_t data[] = {4, 0xE8, 0x03, 'A'};
    const imb::Request request{0x02, 0x20, 0, 0x36, 0, data, 4};
    // The 0x55 bytes are a guard: the capacity given is 3 although the array has 8, so the last
    // five must stay as they are.
    std::uint8_t answer[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    int length = 3;
    std::uint8_t completion = 0;
    // A completion code such as 0xC1 is the controller's own verdict; the exchange itself went
    // through and is still kOk.
    ASSERT_EQ(ExchangeImbRequest(device, request, 10, answer, &length, &completion), imb::kOk);
    EXPECT_EQ(device.sentData, std::vector<std::uint8_t>(data, data + 4));
    EXPECT_EQ(completion, 0xC1);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(answer, answer + 8),
              (std::vector<std::uint8_t>{1, 2, 3, 0x55, 0x55, 0x55, 0x55, 0x55}));
}

// Each case puts one fault into an exchange that would otherwise succeed: the scripted reply is a
// completion code of 0, except in the last, where it is empty. ETIMEDOUT from the wait becomes
// kTimedOut; the other faults here become kError.
TEST(ImbExchange, FailuresAreNeverSuccess)
{
    struct Case {
        const char* what;
        std::uint32_t waitError;
        int recvType;
        long idShift;
        std::vector<std::uint8_t> reply;
        std::uint32_t status;
    };
    const Case cases[] = {
        {"no answer in time", ETIMEDOUT, IPMI_RESPONSE_RECV_TYPE, 0, {0}, imb::kTimedOut},
        {"a failing wait", EIO, IPMI_RESPONSE_RECV_TYPE, 0, {0}, imb::kError},
        {"an event instead of the answer", 0, IPMI_ASYNC_EVENT_RECV_TYPE, 0, {0}, imb::kError},
        {"the answer to another request", 0, IPMI_RESPONSE_RECV_TYPE, 1, {0}, imb::kError},
        {"an answer without a completion code", 0, IPMI_RESPONSE_RECV_TYPE, 0, {}, imb::kError},
    };
    for (const Case& c : cases) {
        RecordingIpmiDevice device;
        device.waitError = c.waitError;
        device.recvType = c.recvType;
        device.idShift = c.idShift;
        device.reply = c.reply;
        const imb::Request request{0x01, 0x20, 0, 0x06, 0, nullptr, 0};
        std::uint8_t answer[4] = {};
        int length = 4;
        std::uint8_t completion = 0;
        EXPECT_EQ(ExchangeImbRequest(device, request, 400, answer, &length, &completion), c.status) << c.what;
        // After a failure the length must still be the capacity the caller put in.
        EXPECT_EQ(length, 4) << c.what;
    }
}

// The arguments must be checked before the first Control, which the empty code list at the end
// proves. They are wrong one at a time: a null pointer with length 3, 273 bytes where the kernel's
// message holds 272, a negative length, a negative capacity, and null pointers for the length and
// the completion code.
TEST(ImbExchange, BadArgumentsReachNoDevice)
{
    RecordingIpmiDevice device;
    std::uint8_t answer[4] = {};
    std::uint8_t completion = 0;
    int length = 4, negative = -1;
    const std::uint8_t data[1] = {};
    EXPECT_EQ(ExchangeImbRequest(device, {1, 0x20, 0, 6, 0, nullptr, 3}, 400, answer, &length, &completion),
              imb::kInvalid);
    EXPECT_EQ(ExchangeImbRequest(device, {1, 0x20, 0, 6, 0, data, 273}, 400, answer, &length, &completion),
              imb::kInvalid);
    EXPECT_EQ(ExchangeImbRequest(device, {1, 0x20, 0, 6, 0, data, -1}, 400, answer, &length, &completion),
              imb::kInvalid);
    EXPECT_EQ(ExchangeImbRequest(device, {1, 0x20, 0, 6, 0, data, 1}, 400, answer, &negative, &completion),
              imb::kInvalid);
    EXPECT_EQ(ExchangeImbRequest(device, {1, 0x20, 0, 6, 0, data, 1}, 400, answer, nullptr, &completion),
              imb::kInvalid);
    EXPECT_EQ(ExchangeImbRequest(device, {1, 0x20, 0, 6, 0, data, 1}, 400, answer, &length, nullptr), imb::kInvalid);
    EXPECT_TRUE(device.codes.empty());
}

TEST(ImbExchange, ThisMachineHasNoIpmiDevice)
{
    std::uint32_t error = 0;
    // With a device present Open may succeed, so the check below makes sense only where none of
    // these nodes exists.
    if (access("/dev/ipmi0", F_OK) == 0 || access("/dev/ipmi/0", F_OK) == 0 || access("/dev/ipmidev/0", F_OK) == 0)
        GTEST_SKIP() << "this machine has an IPMI device";
    EXPECT_EQ(LinuxIpmiChannel::Open(error), nullptr);
    EXPECT_NE(error, 0u);
}

}  // namespace
