#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/persistent.h"
#include "common/testframework/deviceproperty.h"
#include "common/testframework/interface.h"

class XmlObject;
class Test;
class Diagnosis;

// Base of every device a component discovers or offers in its catalog. A device owns
// its tests, diagnoses and property records; tests and diagnoses refer back to it.
class Device : public Persistent {
public:
    using TestList = std::vector<std::unique_ptr<Test>>;
    using DiagnosisList = std::vector<std::unique_ptr<Diagnosis>>;
    using InterfaceList = std::vector<Interface>;
    using PropertyList = std::vector<std::unique_ptr<DeviceProperty>>;

    // Empty caption and description: recreation from a stream.
    Device();
    // Caption and description start as the translated "Device". With uniquify the
    // trailing digits are replaced by the smallest number free in the component's
    // device set (no number while a catalog is built, or without a component).
    Device(const std::string& name, bool uniquify);
    // Clones the tests and diagnoses; the clones keep referring to the device they
    // were copied from. Device class and properties start empty.
    Device(const Device& other);
    Device& operator=(const Device&) = delete;
    ~Device() override;

    std::uint32_t GetVersion() const override;
    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;

    // The device class when set, else "device".
    virtual std::string GetDeviceType() const;
    virtual void Initialize();
    virtual void Uninitialize();
    virtual void DeviceAction(XmlObject& command);
    // Adds the concrete device's attributes and children to its "device" element.
    virtual void DoID(XmlObject& element, bool catalog) = 0;

    const std::string& GetName() const { return name_; }
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& caption) { caption_ = caption; }
    const std::string& GetDescription() const { return description_; }
    void SetDescription(const std::string& description) { description_ = description; }
    bool IsBusy() const { return busy_; }
    void SetBusy(bool busy) { busy_ = busy; }

    // Takes ownership; a test of the same name (exact comparison) is deleted first.
    // The test's parameters are defined before it is appended. Null does nothing.
    void AddTest(Test* test);
    // AddTest, then the test's catalog element appended to parent.
    void AddTestWithXml(Test* test, XmlObject& parent);
    Test* FindTest(const std::string& name) const;
    const TestList& GetTests() const { return tests_; }

    void AddDiagnosis(Diagnosis* diagnosis);
    Diagnosis* FindDiagnosis(const std::string& name) const;
    const DiagnosisList& GetDiagnoses() const { return diagnoses_; }

    void AddInterface(const std::string& name, const std::string& caption, const std::string& description,
                      std::int32_t role);
    const InterfaceList& GetInterfaces() const { return interfaces_; }
    // Takes ownership.
    void AddProperty(DeviceProperty* property);

    // The component's event; nothing without a component.
    void SendEvent(const std::string& caption, const std::string& description);

    // The "device" element as text; a PmrError while describing becomes its "error"
    // child.
    std::string ToXml(bool catalog);
    // Runs the test the command names, with the events around it; the result text.
    std::string RunTest(XmlObject& command);
    // Sets the named test's cancel flag; a running try is not interrupted.
    void CancelTest(const XmlObject& command);
    // Runs every diagnosis; the combined "diagnosisResult" text.
    std::string RunDiagnosis(XmlObject& command);

    // A stamp of the monotonic millisecond clock, and the seconds elapsed since one.
    static std::uint64_t GetTickStamp();
    static double GetElapsedSeconds(std::uint64_t stamp);

    // The caption, or the name when the caption is empty.
    std::string GetDisplayText() const;

protected:
    std::string deviceClass_;  // neither copied nor persisted

private:
    // ToXml's guarded steps: the concrete description, properties, interfaces, the
    // "diagnosable" flag and the "Device Discovered" event.
    void Describe(XmlObject& element, bool catalog);

    std::string name_;
    std::atomic<bool> busy_{false};
    std::string caption_;
    std::string description_;
    TestList tests_;
    InterfaceList interfaces_;
    DiagnosisList diagnoses_;
    PropertyList properties_;
};

// Trailing decimal digits cut off; a name of digits only, or empty, stays whole.
std::string StripTrailingDigits(const std::string& name);
