#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "common/foundation/persistent.h"
#include "interfaces/pcitest.h"

class Device;
class PmrError;
class XmlObject;

// Orders devices by name in natural order (digit runs by value).
struct DeviceNameOrder {
    bool operator()(const Device* a, const Device* b) const;
};

// Base of a test component: owns the discovered devices, holds the host callback and
// the component name, and answers the host's XML commands. A concrete component
// supplies Catalog and ID (and the persistent operations of its own class).
class TestComponent : public Persistent {
public:
    // Owning; at most one device per name under the natural order.
    using DeviceSet = std::set<Device*, DeviceNameOrder>;

    TestComponent();
    // Copies the flag, callback and name; clones every device.
    TestComponent(const TestComponent& other);
    TestComponent& operator=(const TestComponent&) = delete;
    ~TestComponent() override;

    std::uint32_t GetVersion() const override;
    // Device count, each device, then the name; a concrete component appends its own.
    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;

    virtual void Start();
    virtual void Stop();
    // Parses the command, dispatches on its root element name (ignoring case) and
    // returns the answer text. A PmrError of a handler becomes the error answer, with an
    // "Error" event and a failure-marker attempt; other failures leave unconverted.
    // The host's zero-terminated text, read where it lies: a command can be large.
    virtual std::string ExecuteCommand(const char* commandText);
    virtual std::string RunTest(XmlObject& command);
    virtual std::string CancelTest(XmlObject& command);
    virtual std::string RunDiagnosis(XmlObject& command);
    virtual void DeviceAction(XmlObject& command);
    virtual void DiagRunBegin(XmlObject& diagRun);
    virtual void DiagRunEnd(XmlObject& diagRun);
    // The whole "catResult" answer; runs while IsBuildingCatalog().
    virtual std::string Catalog() = 0;
    // Replaces the device set (DeleteDevices first); the whole "idResult" answer.
    virtual std::string ID() = 0;
    // Each device's discovery element appended to parent, in set order.
    virtual void AppendDevices(XmlObject& parent, const DeviceSet& devices);

    // The device whose name equals name in natural order, or null.
    Device* FindDevice(const std::string& name) const;
    // prefix with the smallest number from 0 appended that no device of the set carries.
    std::string FreeNumberedName(const std::string& prefix);
    // Work counter: the lookups FreeNumberedName has made.
    std::uint64_t NamingLookups() const { return namingLookups_; }
    // Takes ownership; false (and the device deleted) when the name is taken.
    bool InsertDevice(std::unique_ptr<Device> device);
    void DeleteDevices();
    const DeviceSet& GetDevices() const { return devices_; }

    // The host's answer to text; the PmrError "Event callback not registered!" without
    // a callback.
    std::string SendToHost(const std::string& text) const;
    // A "diagEvent" with the component name; the answer is dropped.
    void SendEvent(const std::string& caption, const std::string& description) const;

    // Waits for a resource that takes time to start: one "diagUpdate" and a 3 s sleep per
    // try, a try per started 3 s of the time-out, then one last update with the outcome.
    void WaitUntilReady(const Device* device, const std::function<bool()>& ready, const std::string& resource,
                        std::int32_t timeoutSeconds) const;
    // <diagUpdate device name resourceState/>; "device" only when one is given.
    std::string MakeUpdate(const Device* device, const std::string& resource, const std::string& state) const;

    std::string GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    bool IsBuildingCatalog() const { return buildingCatalog_; }
    void SetHostCallback(HostCallbackFunction callback) { callback_ = callback; }

private:
    std::string Dispatch(XmlObject& command, const std::string& componentAttribute);
    std::string CatalogCommand();
    std::string ErrorAnswer(const PmrError& error, const std::string& componentAttribute) const;

    bool buildingCatalog_ = false;
    DeviceSet devices_;
    // Per prefix, a number below which every numbered name is taken: the set loses
    // devices only all at once, so naming N devices costs N lookups, not N^2.
    std::map<std::string, unsigned> firstFree_;
    std::uint64_t namingLookups_ = 0;
    HostCallbackFunction callback_ = nullptr;
    std::string name_;
};

// The process-wide component of the exported interface; null when none.
TestComponent* GetTestComponent();

// "<diagVersion>" release version " (x86_64)</diagVersion>": the getDiagVersion answer
// and the failure marker's content.
std::string VersionLine();
// "JexadiagsVersion " release version " (x86_64)", made when the library loads.
const std::string& VersionText();

// The writable directory: JEXADIAGSWRITEDIR without one trailing separator when that
// directory exists, else "."; decided at the first call and kept for the process.
std::string GetWriteDirectory();
// The same decision made now from the environment, uncached.
std::string ReadWriteDirectory();
