#pragma once
#include <exception>

#include "common/management/tavrincontroller.h"

// The diagnosis channel of an operation that opens it: closed however the operation
// ends; a refused close on the way out of a failure gives way to that failure.
class DiagnosisScope {
public:
    explicit DiagnosisScope(TavrinController& controller) : controller_(controller)
    {
        controller_.PowerSupplyDiagnosisChannelOpen();
    }
    ~DiagnosisScope()
    {
        if (open_)
            CloseQuietly(controller_);
    }
    // For a failure on its way out: the close must not replace it.
    static void CloseQuietly(TavrinController& controller)
    {
        try {
            controller.PowerSupplyDiagnosisChannelClose();
        } catch (const std::exception&) {
        }
    }
    DiagnosisScope(const DiagnosisScope&) = delete;
    DiagnosisScope& operator=(const DiagnosisScope&) = delete;
    void Close()
    {
        open_ = false;
        controller_.PowerSupplyDiagnosisChannelClose();
    }

private:
    TavrinController& controller_;
    bool open_ = true;
};
