#pragma once
#include <string>

#include "pci/pcitest.h"

// What the hot-plug tests share: they are exclusive on their device and set the flags of
// a local, single-threaded test at the operator's machine.
template <class T>
class HotplugOperatorTest : public PciTest<T> {
public:
    bool IsExclusive() const override { return true; }

protected:
    HotplugOperatorTest() = default;
    HotplugOperatorTest(const HotplugOperatorTest&) = default;
    HotplugOperatorTest(const std::string& name, Device* device, const std::string& captionKey,
                        const std::string& descriptionKey, bool quickAndComplete = false)
        : PciTest<T>(name, device, captionKey, descriptionKey, false)
    {
        Describe(captionKey, descriptionKey, quickAndComplete);
    }

    // Translated caption and description, and the flags.
    void Describe(const std::string& captionKey, const std::string& descriptionKey, bool quickAndComplete = false)
    {
        this->SetTexts(captionKey, descriptionKey);
        this->quick = quickAndComplete;
        this->complete = quickAndComplete;
        this->interactive = true;
        this->localOnly = true;
        this->singleThread = true;
    }
};
