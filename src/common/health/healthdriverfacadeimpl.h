#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/health/healthdriverfacade.h"
#include "common/platform/mutex.h"

struct HealthObjectTypes;
class MetaDataRegistry;
class ResilientMemoryImpl;
class OsDevice;
class XevRecordImpl;
class XevRecordType;

// The portable facade: every request goes through openDevice, which opens nothing
// here; the platform's facade supplies the device.
class HealthDriverFacadeImpl : public HealthDriverFacade {
public:
    // Request kinds handed to openDevice.
    static constexpr std::uint32_t kEventLogDevice = 0;
    static constexpr std::uint32_t kDataDevice = 1;
    static constexpr std::uint32_t kEnvironmentDevice = 2;
    static constexpr std::uint32_t kKind3Device = 3;

    HealthDriverFacadeImpl();
    ~HealthDriverFacadeImpl() override;

    std::uint32_t fanSlotCount() override;
    std::uint32_t tempCount() override;
    bool powerSlotStatus(std::uint32_t id) override;
    std::uint32_t powerSlotCount() override;
    Mutex& getMutex() override;
    FanSlot* getFanSlot(std::uint32_t index) override;
    Temp* getTemp(std::uint32_t index) override;
    PowerSlot* getPowerSlot(std::uint32_t index) override;
    ResilientMemory* getResilientMemory() override;

    void readXevLog() override;
    void changeSeverity(int position, int severity) override;
    std::size_t xevRecordCount() override;
    XevRecord* getXevRecord(int position) override;
    std::size_t xevClassCount() override;
    Enumeration<XevClass*> getXevClasses() override;
    XevClass* getXevClass(int number) override;
    std::size_t metaDataCount() override;
    Enumeration<MetaData*> getAllMetaData() override;
    void appendXevRecord(int classNumber, int code, std::string text, int severity) override;
    void incrementXevRecordCount(int entryId) override;

    virtual bool isDriverVersion34OrLater() = 0;
    virtual void noOperation() {}
    // A device ready for one request, or null.
    virtual OsDevice* openDevice(std::uint32_t kind);
    // Closes and deletes a device from openDevice; null is ignored.
    virtual void closeDevice(OsDevice* device) = 0;

    // A record of that class and code with default values, owned by the caller; the
    // default record type when the catalogue has none of them.
    virtual XevRecordImpl* createXevRecord(int classNumber, std::uint32_t code);
    virtual void registerXevClasses(const std::vector<XevClass*>& classes);
    // Takes ownership; a class it replaces stays alive (its records may still refer to it).
    virtual void registerXevClass(XevClass* xevClass);
    // Builds the event-log catalogue once.
    void ensureXevSchema();
    // The catalogue's default record type "Unknown", once built.
    XevRecordType* defaultRecordType() const { return defaultRecordType_; }

    // This facade's own registry, made by its constructor.
    MetaDataRegistry& registry() const { return *registry_; }
    // The descriptions its health objects share, made on first need.
    HealthObjectTypes& objectTypes();

    // Work counters of readXevLog.
    std::int32_t xevBytesRemaining = 0;
    std::int32_t xevEntryLength = 0;

private:
    Mutex mutex_;
    std::unique_ptr<MetaDataRegistry> registry_;
    std::map<int, std::unique_ptr<XevClass>> classes_;
    std::vector<std::unique_ptr<XevClass>> replacedClasses_;
    std::unique_ptr<XevClass> unknownClass_;
    XevRecordType* defaultRecordType_ = nullptr;
    std::vector<std::unique_ptr<XevRecordImpl>> records_;
    std::unique_ptr<HealthObjectTypes> objectTypes_;
    std::vector<std::unique_ptr<FanSlot>> fanSlots_;
    std::vector<std::unique_ptr<Temp>> temps_;
    std::vector<std::unique_ptr<PowerSlot>> powerSlots_;
    std::unique_ptr<ResilientMemoryImpl> resilientMemory_;
    // Whether the driver is 3.4 or later, asked at the first answered fan count.
    std::optional<bool> driverIs34OrLater_;
};
