// The run harness of Test: one runTest command in, one "testResult" element out.
#include <cctype>
#include <exception>
#include <string>

#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/translator.h"
#include "common/platform/affinity.h"
#include "common/testframework/device.h"
#include "common/testframework/intparse.h"
#include "common/testframework/test.h"
#include "common/testframework/tickclock.h"

namespace {

// Tries run from 0 through the retry count, so this limit allows at most six tries.
constexpr std::int32_t kMaxRetries = 5;

// Clears the busy flag that an exclusive run set, however the run ends.
class BusyScope {
public:
    BusyScope(Device& device, bool exclusive) : device_(device), exclusive_(exclusive)
    {
        // A shared run leaves the flag alone at both ends; otherwise its end would clear a flag
        // that it never set.
        if (exclusive_)
            device_.SetBusy(true);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    ~BusyScope()
    {
        if (exclusive_)
            device_.SetBusy(false);
    }

private:
    Device& device_;
    bool exclusive_;
};

}  // namespace

std::string Test::Execute(XmlObject& command)
{
    operationCaption_.clear();
    superLed_ = command.GetAttribute("superLedTest", "0") != "0";
    error_ = XmlObject();
    // Thrown ahead of the try block, so the caller gets this PmrError itself instead of a recorded
    // failure.
    if (device_ == nullptr)
        throw PmrError("Device not found", "", "");
    if (IsBlocked())
        return ResultBlocked();
    // Created after the blocked check, so a blocked run never touches the busy flag, and kept
    // until the handlers below have built their answer.
    const BusyScope busy(*device_, IsExclusive());
    loop_ = AtoiSaturated(command.GetAttribute("loop"));
    recordNum_ = AtoiSaturated(command.GetAttribute("recordNum"));
    canceled_ = false;
    SetRunning();
    // The FrontendError handler has to come before the PmrError one, which would catch it as well
    // and look it up under the device type and test name. Both go on to the failed result at the
    // end; the other handlers return an internal error.
    try {
        return RunTries(command);
    } catch (const FrontendError& error) {
        PmrError recorded(error);
        recorded.ApplyErrorCatalog("frontEnd", "frontEnd");
        RecordError(recorded);
    } catch (const PmrError& error) {
        PmrError recorded(error);
        recorded.ApplyErrorCatalog(device_->GetDeviceType(), name_);
        RecordError(recorded);
    } catch (const char* text) {
        return RecordInternalError(text != nullptr ? text : "");
    } catch (const std::string& text) {
        return RecordInternalError(text);
    } catch (const std::exception& exception) {
        return RecordInternalError(exception.what());
    } catch (...) {
        return RecordInternalError("");
    }
    return ResultFailed();
}

void Test::ReadRetries(const XmlObject& command)
{
    const std::string text = command.GetAttribute("retries", "1");
    // Text that does not start with a digit, such as "" or "-2", counts as one retry instead of
    // failing the range check.
    retries_ = !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) ? AtoiSaturated(text) : 1;
    // Set before the range check, so a ROM test gets a single try even if the command asks for 9
    // retries.
    if (romTest)
        retries_ = 0;
    if (retries_ < 0 || retries_ > kMaxRetries)
        throw FrontendError(Translate("Parameter outside acceptable range"), "");
}

std::string Test::RunTries(XmlObject& command)
{
    ReadRetries(command);
    startStamp_ = TickCount64();
    BeginRun(command);
    lastCpu_ = 0;
    LogMessage("%s\n", command.ToString().c_str());
    DefineParameters();
    parameters_.SetFromCommand(command);
    bool passed = false;
    // With 2 retries there are at most three tries, and the first pass ends the loop.
    for (std::int32_t i = 0; i <= retries_ && !passed; ++i) {
        currentTry_ = i + 1;
        command.SetAttribute("currentTry", std::to_string(currentTry_));
        try {
            ResetOutput();
            if (canceled_)
                break;
            passed = RunOneTry(command);
        } catch (const PmrError& error) {
            // A PmrError before the last try is dropped and the next try starts. Other exception
            // types are not caught here and end the run at once.
            if (i == retries_)
                throw PmrError(error);  // a FrontendError goes on as a plain PmrError
        }
    }
    EndRun(command);
    // Tested before the outcome, so a cancel that arrives during a passing try still reports the
    // run as canceled.
    if (canceled_)
        return ResultCanceled();
    return passed ? ResultPassed() : ResultFailed();
}

bool Test::RunOneTry(XmlObject& command)
{
    bool passed = false;
    try {
        passed = Run(command);
    } catch (const PmrError&) {
        RecordCpu();
        throw;
    }
    RecordCpu();
    return passed;
}

void Test::RecordCpu()
{
    // Read before the affinity is set to the available mask, because the thread may move to
    // another CPU after that.
    lastCpu_ = dvmGetCurrentCPU();
    LogMessage("current test running on CPU %d\n", lastCpu_);
    dvmSetTaskAffinity(dvmGetCpuAvailMask());
}
