// The IPMI controller against the simulated baseboard management controller, through
// the driver library and through the health driver's pass-through.
#include "common/management/ipmicontroller.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/xmlobject.h"
#include "simprocessor.h"
#include "standins/sim/models/bmc.h"
#include "support/buildlibraries.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The management processor's function 2 of device 0x3307, subsystem 0x3309, revision 4:
// on a machine with the health driver, IPMI goes through the driver's pass-through.
const char kProcessorFunction[] =
    "function 00:1f.2\n  bytes 0x00 0a 1f 07 33\n  bytes 0x08 04\n  bytes 0x2c 0a 1f 09 33\nend\n";
// Passed with kProcessorFunction as UseBmc's `rest`. The pair makes IsManagementProcessorSystem
// true, while the function without this block leaves it false.
const char kHealthDriver[] = "health-driver\n  version 3 4 0\nend\n";

// The model is looked up in the machine and kept as a plain pointer, so the machine is held beside
// it for as long as a test uses the model.
struct Bmc {
    std::shared_ptr<SimMachine> machine;
    BmcModel* model = nullptr;
};

// The process's machine with a controller block of `lines` (each test is a process of
// its own), the sibling and IPMI driver libraries of this build loaded.
Bmc UseBmc(const std::string& lines, const std::string& rest = "")
{
    // `rest` goes ahead of the controller block, and both strings are joined without separators,
    // so a caller's text has to end with a newline or the next keyword runs into it.
    SimProcessor sim = UseMachine(rest + "device bmc\n" + lines + "end\n");
    LoadFromBuild({"lib/libkestu_dl.so", "lib/libimbapi.so"});
    return Bmc{sim.machine, sim.machine->FindModel<BmcModel>()};
}

// The number of requests the model has recorded since the machine was set up. Retries count too,
// so a test that sends several times compares running totals or takes a difference.
std::size_t Sends(const Bmc& bmc)
{
    return bmc.model->Requests().size();
}

// A request without data bytes: the data pointer and its length stay as IpmiRequest initialises
// them.
IpmiRequest Request(std::uint8_t netFunction, std::uint8_t command)
{
    IpmiRequest request;
    request.netFunction = netFunction;
    request.command = command;
    return request;
}

// The completion code is a field of its own and not part of these bytes: a scripted `0x00 20 01`
// gives completion code 0 and the two bytes 20 01 here.
Bytes Answer(const IpmiResponse& response)
{
    return Bytes(response.data, response.data + response.dataLength);
}

TEST(IpmiControllerReadEv, TheRequestCarriesTheLengthAskedAndTheNameAndTheAnswerIsCopied)
{
    Bmc bmc = UseBmc("  rom-variable ZWHSTS bytes 11 22 33 44 55\n");
    ASSERT_NE(bmc.model, nullptr);
    IpmiController controller;
    std::uint8_t value[1000] = {};
    // The length works both ways: the number of bytes asked for on the way in, the number copied
    // on the way out.
    std::uint32_t length = 1000;
    ASSERT_TRUE(controller.ReadEv("ZWHSTS", value, &length));
    ASSERT_EQ(Sends(bmc), 1u);
    const BmcModel::Request& sent = bmc.model->Requests().back();
    EXPECT_EQ(sent.netFunction, 0x36);
    EXPECT_EQ(sent.command, 0x02);
    // E8 03 is the length asked, 1000 or 0x03E8, low byte first. The name fills nine bytes, here
    // six letters and three zeros.
    EXPECT_EQ(sent.data, (Bytes{0x04, 0xE8, 0x03, 'Z', 'W', 'H', 'S', 'T', 'S', 0, 0, 0}));
    EXPECT_EQ(length, 5u);
    // The sixth byte is compared as well, to show that nothing was written behind the five copied.
    EXPECT_EQ(Bytes(value, value + 6), (Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0}));

    // Fewer bytes asked than the value holds: the count copied, not the value's length.
    std::uint8_t small[8] = {};
    // The first call left 5 in it, so the length is set anew before it is used as a request again.
    length = 3;
    ASSERT_TRUE(controller.ReadEv("ZWHSTS", small, &length));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(Bytes(small, small + 4), (Bytes{0x11, 0x22, 0x33, 0}));
}

TEST(IpmiControllerReadEv, AnUnknownVariableOrAnOverlongNameLeavesEverythingAsItWas)
{
    Bmc bmc = UseBmc("");
    IpmiController controller;
    std::uint8_t value[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    std::uint32_t length = 1000;
    // The controller answers status 1: no such variable.
    EXPECT_FALSE(controller.ReadEv("NOSUCH", value, &length));
    EXPECT_EQ(length, 1000u);
    EXPECT_EQ(Bytes(value, value + 4), Bytes(4, 0xAA));
    // An unknown variable is an answer like another, not a busy controller, so the request went
    // out once.
    EXPECT_EQ(Sends(bmc), 1u);
    // Ten characters do not fit the request: refused before anything is sent.
    EXPECT_FALSE(controller.ReadEv("ABCDEFGHIJ", value, &length));
    EXPECT_EQ(Sends(bmc), 1u);
    EXPECT_EQ(length, 1000u);
}

TEST(IpmiControllerReadEv, NoMoreIsCopiedThanTheAnswerHolds)
{
    // The value says 5 bytes, the answer carries its header and two of them.
    Bmc bmc = UseBmc("  rom-variable ZWHSTS bytes 11 22 33 44 55\n  short 0x36 0x02 6\n");
    // The 6 on the `short` line counts the 4-byte header and two value bytes. The smallest of the
    // 16 asked, the 5 the header claims and the 2 that arrived wins.
    IpmiController controller;
    std::uint8_t value[16] = {};
    std::uint32_t length = sizeof value;
    ASSERT_TRUE(controller.ReadEv("ZWHSTS", value, &length));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(Bytes(value, value + 3), (Bytes{0x11, 0x22, 0}));
}

TEST(IpmiControllerReadEv, AnAnswerWithoutItsHeaderIsNotRead)
{
    // Three bytes are one less than the 4-byte header, so there is no value length to read and the
    // call fails without touching its outputs.
    Bmc bmc = UseBmc("  rom-variable ZWHSTS bytes 11 22 33 44 55\n  short 0x36 0x02 3\n");
    std::uint8_t value[16] = {};
    std::uint32_t length = sizeof value;
    EXPECT_FALSE(IpmiController().ReadEv("ZWHSTS", value, &length));
    EXPECT_EQ(length, sizeof value);
    // A truncated answer is not taken for a busy one: there is no second send.
    EXPECT_EQ(Sends(bmc), 1u);
}

TEST(IpmiControllerReadEv, AValueLongerThanTheKernelMessageIsCutToWhatArrived)
{
    // 300 bytes; a kernel message carries 272: the completion code, the 4-byte header
    // and 267 bytes of the value.
    std::string bytes;
    // The leading space of each piece separates the first byte from the `bytes` keyword, giving
    // `bytes 5a 5a ...`.
    for (int i = 0; i < 300; ++i)
        bytes += " 5a";
    Bmc bmc = UseBmc("  rom-variable BIGVAL bytes" + bytes + "\n");
    IpmiController controller;
    // The buffer and the length asked both exceed the 300 bytes of the value, so the kernel
    // message is the one limit that can cut it.
    std::vector<std::uint8_t> value(1000, 0);
    std::uint32_t length = 1000;
    ASSERT_TRUE(controller.ReadEv("BIGVAL", value.data(), &length));
    EXPECT_EQ(length, 267u);
    // Index 266 holds the last of the 267 bytes copied; index 267 must still have the zero it
    // started with.
    EXPECT_EQ(value[266], 0x5a);
    EXPECT_EQ(value[267], 0);
}

TEST(IpmiControllerSendRequest, BusySixTimesFailsAfterSixSendsAndSixPauses)
{
    // A thousand busy answers outlast the six sends, and leave enough for the ReadEv below to meet
    // a busy controller too.
    Bmc bmc = UseBmc("  busy 0x36 0x02 1000 0xC0\n");
    IpmiController controller;
    IpmiResponse response;
    EXPECT_FALSE(controller.SendRequest(Request(0x36, 0x02), response));
    EXPECT_EQ(Sends(bmc), 6u);
    // Six pauses of 100 ms: the last send is followed by a pause as well, although no further send
    // comes.
    EXPECT_EQ(SleptMs(), 600u);
    // The response keeps the code of the last answer even though the call returns false.
    EXPECT_EQ(response.completionCode, 0xC0);
    // ReadEv says the request failed and changes nothing.
    std::uint8_t value[4] = {};
    std::uint32_t length = 4;
    EXPECT_FALSE(controller.ReadEv("ZWHSTS", value, &length));
    EXPECT_EQ(length, 4u);
}

TEST(IpmiControllerSendRequest, BusyTwiceThenAnAnswerSucceedsOnTheThirdSend)
{
    Bmc bmc = UseBmc("  busy 0x06 0x01 2 0xC0\n  answer 0x06 0x01 0x00 20 01\n");
    IpmiController controller;
    IpmiResponse response;
    ASSERT_TRUE(controller.SendRequest(Request(0x06, 0x01), response));
    EXPECT_EQ(Sends(bmc), 3u);
    // One pause of 100 ms after each of the two busy answers and none after the good one.
    EXPECT_EQ(SleptMs(), 200u);
    EXPECT_EQ(response.completionCode, 0x00);
    EXPECT_EQ(Answer(response), (Bytes{0x20, 0x01}));
}

TEST(IpmiControllerSendRequest, EveryBusyCodeIsRetriedAndOtherCodesComeBackAtOnce)
{
    // `sends` is 2 where the code counts as busy and the request is repeated, 1 where it is handed
    // back from the first answer.
    struct Case {
        std::uint8_t command, code;
        std::size_t sends;
    };
    const Case cases[] = {
        {0x10, 0xC0, 2}, {0x11, 0xC3, 2}, {0x12, 0xC4, 2}, {0x13, 0xD0, 2}, {0x14, 0xD1, 2},
        {0x15, 0xD2, 2}, {0x16, 0xFF, 2}, {0x17, 0xC1, 1}, {0x18, 0xC2, 1}, {0x19, 0xD5, 1},
    };
    // The numbers are written in decimal beside the hexadecimal network function: the first case
    // becomes `busy 0x30 16 1 192`. A command of its own for each case keeps one case from using
    // up another's busy answer.
    std::string lines;
    for (const Case& c : cases)
        lines += "  busy 0x30 " + std::to_string(c.command) + " 1 " + std::to_string(c.code) + "\n";
    Bmc bmc = UseBmc(lines);
    IpmiController controller;
    for (const Case& c : cases) {
        // One controller model serves the whole loop, so the sends of a case are the difference
        // from this count.
        const std::size_t before = Sends(bmc);
        IpmiResponse response;
        // A busy code once, then the controller's own answer: 0xC1 for these commands.
        EXPECT_TRUE(controller.SendRequest(Request(0x30, c.command), response)) << int{c.code};
        // For 0xC1 this count is what tells the two outcomes apart, since the code is also the one
        // the controller gives after a retry. The braces make the byte print as a number instead
        // of a character.
        EXPECT_EQ(Sends(bmc) - before, c.sends) << int{c.code};
        // SendRequest returns true for a completion code that is not busy, even an error such as
        // 0xD5, so callers have to look at the code themselves.
        EXPECT_EQ(response.completionCode, c.sends == 1 ? c.code : 0xC1) << int{c.code};
    }
}

// Silence and a busy code are treated differently: a missing answer ends the call after one send
// and without a pause.
TEST(IpmiControllerSendRequest, NoAnswerFailsWithoutARetry)
{
    Bmc bmc = UseBmc("  silent 0x36 0x02\n");
    IpmiController controller;
    IpmiResponse response;
    EXPECT_FALSE(controller.SendRequest(Request(0x36, 0x02), response));
    EXPECT_EQ(Sends(bmc), 1u);
    EXPECT_EQ(SleptMs(), 0u);
}

TEST(IpmiControllerSetUidLed, TheLedMustReportTheSettingAsked)
{
    // Indicator 2 is held at 0 whatever is asked of it, while indicator 1 follows its requests.
    Bmc bmc = UseBmc("  indicator-stuck 2 0\n");
    IpmiController controller;
    EXPECT_TRUE(controller.SetUidLed(1, 1));
    ASSERT_FALSE(bmc.model->Requests().empty());
    EXPECT_EQ(bmc.model->Requests().back().data, (Bytes{1, 2, 1, 0, 0}));
    EXPECT_EQ(bmc.model->Indicator(1), 1);
    EXPECT_TRUE(controller.SetUidLed(1, 0));
    EXPECT_EQ(bmc.model->Indicator(1), 0);
    // The answer 02 00 00 01: the LED kept 0.
    EXPECT_FALSE(controller.SetUidLed(2, 1));
}

TEST(IpmiControllerSetUidLed, TheListedRepliesDecide)
{
    struct Case {
        const char* answer;
        bool taken;
    };
    // The return code (byte 1) must be 0 and the status (byte 2) the setting asked (1).
    const Case cases[] = {{"00 00 01 01", true}, {"00 00 00 01", false}, {"00 05 01 01", false}, {"00 00", false}};
    // The 0x00 put before the listed bytes is the completion code, so the request itself succeeds
    // each time and the verdict rests on the data. The last case has two bytes and therefore no
    // status to compare.
    std::string lines;
    for (const Case& c : cases)
        lines += std::string("  answer 0x36 0x01 0x00 ") + c.answer + "\n";
    // Successive requests take the listed answers in turn.
    Bmc bmc = UseBmc(lines);
    for (const Case& c : cases)
        EXPECT_EQ(IpmiController().SetUidLed(0, 1), c.taken) << c.answer;
    // Four calls, four sends: a reply that is refused does not cause another request.
    EXPECT_EQ(Sends(bmc), 4u);
}

TEST(IpmiTransportChoice, AManagementProcessorSystemWithTheHealthDriverUsesThePassThrough)
{
    // The driver library's device is absent: only the pass-through can answer.
    Bmc bmc =
        UseBmc("  imb absent\n  rom-variable ZWHSTS bytes 01 02\n", std::string(kProcessorFunction) + kHealthDriver);
    EXPECT_TRUE(IsManagementProcessorSystem());
    EXPECT_TRUE(IsIpmiAvailable());
    EXPECT_TRUE(IsIpmiThroughHealthDriver());
    // UseBmc has loaded the driver library, so this answer depends on the device behind it and not
    // on whether the library loads.
    EXPECT_FALSE(IsImbDriverPresent());
    IpmiController controller;
    std::uint8_t value[4] = {};
    std::uint32_t length = 4;
    ASSERT_TRUE(controller.ReadEv("ZWHSTS", value, &length));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(Bytes(value, value + 2), (Bytes{1, 2}));
}

TEST(IpmiTransportChoice, TheHealthDriversAnswerOfAnotherNetworkFunctionIsNoAnswer)
{
    // The accepted answer to function 0x36 carries 0x37, the request's function plus one; the
    // model is told to put 0x07 there.
    Bmc bmc = UseBmc("  wrong-netfn 0x36 0x02 0x07\n  rom-variable ZWHSTS bytes 01\n",
                     std::string(kProcessorFunction) + kHealthDriver);
    IpmiResponse response;
    EXPECT_FALSE(SendIpmiRequest(Request(0x36, 0x02), response));
    // The request did reach the controller; it is the answer that was turned down, and it is not
    // asked for again.
    EXPECT_EQ(Sends(bmc), 1u);
    std::uint8_t value[4] = {};
    std::uint32_t length = 4;
    EXPECT_FALSE(IpmiController().ReadEv("ZWHSTS", value, &length));
    EXPECT_EQ(length, 4u);
}

TEST(IpmiTransportChoice, WithoutTheHealthDriverTheDriverLibraryCarriesTheRequest)
{
    Bmc bmc = UseBmc("  answer 0x06 0x01 0x00 20 81 02\n", kProcessorFunction);
    // The function is listed on the bus, but without the health driver that is not enough to
    // choose the pass-through.
    EXPECT_FALSE(IsManagementProcessorSystem());
    EXPECT_TRUE(IsImbDriverPresent());
    EXPECT_TRUE(IsIpmiAvailable());
    EXPECT_FALSE(IsIpmiThroughHealthDriver());
    IpmiResponse response;
    ASSERT_TRUE(SendIpmiRequest(Request(0x06, 0x01), response));
    EXPECT_EQ(response.completionCode, 0x00);
    EXPECT_EQ(Answer(response), (Bytes{0x20, 0x81, 0x02}));
    // The driver library's own path answers the same.
    IpmiResponse direct;
    // SendImbIpmi skips the choice of transport. The single scripted answer serves this second
    // request as well.
    ASSERT_TRUE(SendImbIpmi(Request(0x06, 0x01), direct));
    EXPECT_EQ(Answer(direct), Answer(response));
}

TEST(IpmiTransportChoice, WithNeitherPathTheRequestFailsWithTheLogLine)
{
    Bmc bmc = UseBmc("  imb absent\n", kProcessorFunction);
    EXPECT_FALSE(IsIpmiAvailable());
    // The previous setting is kept and put back after the capture, so the change does not outlive
    // this request.
    const bool was = ExchangeDebugEnabled(1);
    testing::internal::CaptureStderr();
    IpmiResponse response;
    const bool sent = SendIpmiRequest(Request(0x06, 0x01), response);
    const std::string log = testing::internal::GetCapturedStderr();
    ExchangeDebugEnabled(was);
    // The checks wait until the capture has ended and the setting is restored, so a failing one
    // cannot leave either behind.
    EXPECT_FALSE(sent);
    EXPECT_NE(log.find("IPMI: This is an bMU system without IPMI interface\n"), std::string::npos) << log;
    // No transport was found, so the controller saw nothing.
    EXPECT_EQ(Sends(bmc), 0u);
}

TEST(IpmiTransportChoice, TheManagementProcessorAnswerIsComputedOnce)
{
    Bmc bmc = UseBmc("  imb absent\n", std::string(kProcessorFunction) + kHealthDriver);
    // This call has to come before the machine is changed: it makes the process work out and keep
    // its answer.
    ASSERT_TRUE(IsIpmiAvailable());
    {
        // The health driver goes away: the first answer holds for the process.
        std::lock_guard<std::recursive_mutex> guard(bmc.machine->lock());
        bmc.machine->health.present = false;
        // With the function list empty as well, a fresh look would find neither half of what makes
        // a management processor system.
        bmc.machine->functions.clear();
    }
    EXPECT_TRUE(IsManagementProcessorSystem());
    EXPECT_TRUE(IsIpmiAvailable());
    // Requests still take the health-driver path, which no longer opens.
    IpmiResponse response;
    EXPECT_FALSE(SendIpmiRequest(Request(0x06, 0x01), response));
    EXPECT_EQ(Sends(bmc), 0u);
}

TEST(IpmiTransportChoice, TheRevisionMatchesInItsTwoDigitForm)
{
    // The values are those of kProcessorFunction, two bytes at a time with the low byte first: `0a
    // 1f 07 33` reads as vendor 1F0A and device 3307. The revision is the one part that varies.
    auto summary = [](const char* revision) {
        return XmlObject(std::string("<pciSummary><structure name='pciDevice'>"
                                     "<property name='vendorID' value='1F0A'/><property name='deviceID' value='3307'/>"
                                     "<property name='subVendorID' value='1F0A'/>"
                                     "<property name='subsystemID' value='3309'/><property name='function' value='2'/>"
                                     "<property name='revisionID' value='") +
                         revision + "'/></structure></pciSummary>");
    };
    EXPECT_TRUE(ListsManagementProcessor(summary("04h")));
    // The same number without its leading zero is refused, so the revision is compared as text and
    // not as a value.
    EXPECT_FALSE(ListsManagementProcessor(summary("4h")));
    EXPECT_FALSE(ListsManagementProcessor(summary("05h")));  // not a revision of this row
}

TEST(IpmiControllerPersistence, TheClassIsRegisteredStreamsNothingAndCopies)
{
    const ClassRecord* record = ClassRegistry::Find("IpmiController");
    ASSERT_NE(record, nullptr);
    // The registry is the way in when a class is known by name alone; the test takes ownership of
    // the object the creator returns.
    std::unique_ptr<Persistent> created(record->creator());
    ASSERT_NE(dynamic_cast<IpmiController*>(created.get()), nullptr);
    std::unique_ptr<Persistent> clone(created->Clone());
    EXPECT_EQ(clone->GetClassName(), "IpmiController");

    IpmiController original;
    optstream out;
    out.WritePointer(&original);
    // The stream is closed before its bytes are taken for reading.
    ASSERT_TRUE(out.Close());
    iptstream in(out.Bytes(), StreamSource::Memory);
    // Starting from null matters: if the read set nothing, the cast below would give null and the
    // check would fail.
    Persistent* read = nullptr;
    in.ReadPointer(read);
    std::unique_ptr<Persistent> restored(read);
    EXPECT_NE(dynamic_cast<IpmiController*>(restored.get()), nullptr);
}

}  // namespace
