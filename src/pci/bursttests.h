#pragma once
#include <cstdint>
#include <vector>

#include "pci/pcitest.h"

// What sets the two burst tests apart.
struct BurstVariant {
    const char* name;
    const char* caption;
    const char* description;
    std::uint32_t command;  // the cycle descriptor's word 0
    bool opening;           // whether the run logs its opening line
    const char* kind;       // "read" or "write", in the bus and card-type lines
};

// Thirteen burst cycles through the test card's driver library, one per pattern byte;
// after each the target must equal the pattern and the card memory at BAR1 must hold the
// pattern byte, read through physical memory.
template <class T>
class BurstCyclesTest : public PciTest<T> {
public:
    // Copies start without a pattern buffer.
    BurstCyclesTest(const BurstCyclesTest& other) : PciTest<T>(other) {}
    bool IsExclusive() const override { return true; }
    bool Run(XmlObject& command) override;

    // Empty between runs.
    const std::vector<std::uint8_t>& PatternBuffer() const { return pattern_; }

protected:
    BurstCyclesTest() = default;
    explicit BurstCyclesTest(Device* device);

private:
    std::vector<std::uint8_t> pattern_;
};

class BurstReadCyclesTest : public BurstCyclesTest<BurstReadCyclesTest> {
public:
    static const BurstVariant kVariant;
    BurstReadCyclesTest() = default;
    explicit BurstReadCyclesTest(Device* device) : BurstCyclesTest(device) {}
    std::string GetClassName() const override { return "BurstReadCyclesTest"; }
};

class BurstWriteCyclesTest : public BurstCyclesTest<BurstWriteCyclesTest> {
public:
    static const BurstVariant kVariant;
    BurstWriteCyclesTest() = default;
    explicit BurstWriteCyclesTest(Device* device) : BurstCyclesTest(device) {}
    std::string GetClassName() const override { return "BurstWriteCyclesTest"; }
};

// The run both tests share; the pattern buffer lives in `pattern` for the run only.
bool RunBurstCycles(const BurstVariant& variant, Device* device, std::vector<std::uint8_t>& pattern);

template <class T>
BurstCyclesTest<T>::BurstCyclesTest(Device* device)
    : PciTest<T>(T::kVariant.name, device, T::kVariant.caption, T::kVariant.description, false)
{
    this->localOnly = true;
    this->singleThread = true;
}

template <class T>
bool BurstCyclesTest<T>::Run(XmlObject& /*command*/)
{
    return RunBurstCycles(T::kVariant, this->GetDevice(), pattern_);
}
