#pragma once
#include <string>

#include "common/foundation/translator.h"
#include "common/testframework/copyinplace.h"
#include "common/testframework/test.h"

// What every test of the PCI component shares: the persistent operations of a class T
// whose state is the Test base's, and the capability flags set at construction.
template <class T>
class PciTest : public Test {
public:
    void CopyFrom(const Persistent& other) override { CopyInPlace(static_cast<T&>(*this), other); }
    Persistent* Clone() const override { return new T(static_cast<const T&>(*this)); }

protected:
    PciTest() = default;
    PciTest(const PciTest&) = default;
    // Name, translated caption and description, and the flags of a quick, complete test.
    PciTest(const std::string& name, Device* device, const std::string& captionKey, const std::string& descriptionKey,
            bool isFieldTest)
        : Test(name, device)
    {
        SetTexts(captionKey, descriptionKey);
        quick = true;
        complete = true;
        fieldtest = isFieldTest;
    }

    // The translated caption and description. A test that sets them again when it is
    // attached and before each run shows them in the locale the host chose meanwhile.
    void SetTexts(const std::string& captionKey, const std::string& descriptionKey)
    {
        caption = Translate(captionKey);
        description = Translate(descriptionKey);
    }
};

// The failure of a PCI test: a PmrError whose caption is the failure text.
[[noreturn]] void FailPciTest(const std::string& caption);
