#pragma once
#include "pci/pcitest.h"

// The register tests of a PCI bus device. Each walks every function present on the
// bus named by the command and checks one register of each; they only read.

// Dword, word and byte reads of the identifier register agree.
class ReadTest : public PciTest<ReadTest> {
public:
    ReadTest() = default;
    explicit ReadTest(Device* device);
    std::string GetClassName() const override { return "ReadTest"; }
    bool IsExclusive() const override { return true; }
    bool Run(XmlObject& command) override;
};

// Every function decodes I/O or memory space.
class CommandRegTest : public PciTest<CommandRegTest> {
public:
    CommandRegTest() = default;
    explicit CommandRegTest(Device* device);
    std::string GetClassName() const override { return "CommandRegTest"; }
    bool Run(XmlObject& command) override;
};

// No function signalled a system error or detected a parity error.
class StatusRegTest : public PciTest<StatusRegTest> {
public:
    struct Serr {};
    struct PerrErr {};
    struct PerrWarn {};

    StatusRegTest() = default;
    explicit StatusRegTest(Device* device);
    std::string GetClassName() const override { return "StatusRegTest"; }
    bool Run(XmlObject& command) override;
};

// Every function's built-in self-test completed without error.
class BISTTest : public PciTest<BISTTest> {
public:
    BISTTest() = default;
    explicit BISTTest(Device* device);
    std::string GetClassName() const override { return "BISTTest"; }
    bool Run(XmlObject& command) override;
};
