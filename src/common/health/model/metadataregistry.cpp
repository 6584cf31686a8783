/*
 * Builds the shared descriptions that give health-driver data its types, out of two static tables
 * and a few fixed offsets. The constructor makes the integer types first, then walks the
 * enumeration table, then the struct table, and last builds the event-log header properties; the
 * structs and header properties use pointers that the earlier stages stored. The tables name their
 * targets by pointer to member, so the same table can fill more than one registry. Type objects go
 * to Keep and header properties to a second list, while the public fields are plain pointers to
 * what those lists own.
 */
#include "common/health/model/metadataregistry.h"

#include <cstdint>
#include <utility>

#include "common/health/model/mapper.h"

namespace {

// Borrowed, not owned. The destructor of MetaDataRegistry does not reset it, so the owner has to
// set another registry or null before the current one is destroyed.
MetaDataRegistry* currentRegistry = nullptr;

// One row of the enumeration table. It holds no live type, only the recipe from which
// CreateEnumerations makes a new EnumMetaDataImpl for each registry.
struct EnumSpec {
    // Selects the public field that receives the finished type; it points at nothing until it is
    // applied to a registry with this->*.
    EnumMetaDataImpl* MetaDataRegistry::*field;
    // Not a unique key: "Zone Type" and "Link Status" each name two rows that fill different
    // fields.
    const char* name;
    // The numbers need not be dense or ascending: Power Supply Error Type begins with 255 and goes
    // on with 0, 1, 2 and 5.
    std::vector<std::pair<const char*, std::int32_t>> values;
};

// The enumerations in their order of creation; each keeps its values' own order.
const std::vector<EnumSpec>& EnumSpecs()
{
    // Built on the first call and shared afterwards. Each row must name a different field, or the
    // later row would overwrite the earlier pointer. Within a row a number has one text, but a
    // text may have two numbers: in Socket Disable Cause both 3 and 5 read SKU Mismatch. The
    // meaning of a number depends on the type: 13 is Network Slot in zoneType but Network switch
    // in bladeZoneType. The rows for powerFault, resetErrorType and cpuSkuUnsupportedMap hold
    // single bits, so a combined value such as 3 equals none of their entries.
    static const std::vector<EnumSpec> specs = {
        {&MetaDataRegistry::chassisType,
         "Chassis Type",
         {{"Main system or external slots", 1},
          {"External storage", 2},
          {"Internal storage", 3},
          {"Blade Chassis", 4},
          {"Distributive Power System", 5}}},
        {&MetaDataRegistry::qmrBoardType, "QMR Board Type", {{"QMR Upper", 138}, {"QMR Lower", 140}}},
        {&MetaDataRegistry::severityType,
         "Severity Type",
         {{"OK", 0}, {"Info", 2}, {"Popup", 3}, {"Repaired", 6}, {"Caution", 9}, {"Failed", 15}}},
        {&MetaDataRegistry::zoneType,
         "Zone Type",
         {{"System", 0},
          {"System Board", 1},
          {"I/O board", 2},
          {"CPU", 3},
          {"Memory", 4},
          {"Storage", 5},
          {"Removable Media Bay", 6},
          {"Power Supply Bay", 7},
          {"Ambient", 8},
          {"Chassis", 9},
          {"Bridge Board", 10},
          {"Management Board", 11},
          {"Backplane", 12},
          {"Network Slot", 13},
          {"Blade Slot", 14},
          {"Virtual Slot", 15},
          {"Unknown", 255}}},
        {&MetaDataRegistry::actionType, "Action Type", {{"Remove", 0}, {"Insert", 1}, {"Unlock", 2}, {"Lock", 3}}},
        {&MetaDataRegistry::statusType,
         "Status Type",
         {{"Bus Fault", 0}, {"Power Fault", 1}, {"Non-Redundant", 2}, {"Online", 3}}},
        {&MetaDataRegistry::configChangeType, "Config Change Type", {{"Add", 0}, {"Remove", 1}}},
        {&MetaDataRegistry::inadequatePowerReason,
         "Inadequate Power Reason",
         {{"Lost redundant power", 0},
          {"Not enough power", 1},
          {"Management Board", 2},
          {"No power management board (No Brisk found)", 3}}},
        {&MetaDataRegistry::rackInfrastructureChangeType,
         "Rack Infrastructure Change Type",
         {{"Rack Name Changed", 1},
          {"Chassis Name Changed", 2},
          {"Service Changed", 3},
          {"Rack Name Conflict", 4},
          {"Rack Unique ID Changed", 5},
          {"LAN Settings Changed", 7},
          {"UID LED State Changed", 8}}},
        {&MetaDataRegistry::cpuCorrectableType, "Cpu Correctable Type", {{"ECC Cache", 1}}},
        {&MetaDataRegistry::cpuCorrectableTypeTray,
         "CPU Correctable Type Tray",
         {{"Upper Tray", 1}, {"Lower Tray", 2}}},
        {&MetaDataRegistry::cpuNonCorrectableType,
         "Cpu Non-Correctable Type",
         {{"Proc Parity", 7},
          {"P5 IPERR", 14},
          {"P5 APERR", 15},
          {"P5 IEERR", 16},
          {"P5 AP Check", 17},
          {"CPU Local", 18}}},
        {&MetaDataRegistry::expansionSlotErrorType,
         "Cpu Non-Correctable Type",
         {{"Wrong Type", 1},
          {"Wrong Revision", 2},
          {"General Fault", 3},
          {"Out Of Resources", 4},
          {"No Adapter", 5},
          {"Unsupported Device", 6},
          {"Wrong Bus Frequency", 7},
          {"PCIX Mode Incompatible", 8},
          {"PCIX Frequency Incompatible", 9}}},
        {&MetaDataRegistry::powerSupplyErrorType,
         "Power Supply Error Type",
         {{"No Error", 255},
          {"General Failure", 0},
          {"Bist Failure", 1},
          {"Fan failure", 2},
          {"EProm Failure", 5},
          {"VREF Failed", 6},
          {"DAC Failed", 7},
          {"RAM Test Failed", 8},
          {"Voltage Channel Failed", 9},
          {"Giveup On Startup", 12},
          {"NVRAM Invalid", 13},
          {"Calibration Table Invalid", 14},
          {"Power Cord Not Connected or Power Source Fault", 15}}},
        {&MetaDataRegistry::converterType, "Converter Type", {{"Processor", 1}, {"PCI Bus", 2}, {"IO", 3}}},
        {&MetaDataRegistry::acVoltageType,
         "AC Voltage Type",
         {{"Over Voltage", 1}, {"Under Voltage", 2}, {"Line Hit", 3}, {"Brown Out", 4}, {"Power Loss", 5}}},
        {&MetaDataRegistry::powerModuleErrorType, "Power Module Error Type", {{"General Failure", 0}}},
        {&MetaDataRegistry::shutdownCauseType,
         "Shutdown Cause Type",
         {{"Fan", 1},
          {"Overheat", 2},
          {"Abort", 129},
          {"Fan Abort", 130},
          {"Temp Abort", 131},
          {"Software Power Down", 133},
          {"KRV Shutdown", 134}}},
        {&MetaDataRegistry::yesNoType, "YesNo Type", {{"Yes", 1}, {"No", 0}}},
        {&MetaDataRegistry::fanSpeedType, "Fan Speed Type", {{"Unknown", 0}, {"Normal", 1}, {"High", 2}, {"Off", 3}}},
        {&MetaDataRegistry::powerLoadBalancingSide,
         "Power Load Balancing Side",
         {{"Power Bus A", 1}, {"Power Bus B", 2}}},
        {&MetaDataRegistry::dcPowerProblemSide, "DC Power Problem Side", {{"Power Bus A", 0}, {"Power Bus B", 1}}},
        {&MetaDataRegistry::powerSubsystemMisconfiguredType,
         "Power Subsystem Misconfigured Type",
         {{"Load Balancing Wire Missing", 1},
          {"Too Many Compressors in Rack", 2},
          {"Improperly Populated Power Bank", 3},
          {"DC-to-DC Configuration Invalid", 4}}},
        {&MetaDataRegistry::locationTypes, "Location Types", {{"Location N/A", 0}, {"Left", 1}, {"Right", 2}}},
        {&MetaDataRegistry::blowerProblem, "Blower Problem", {{"Blower 1", 1}, {"Blower 2", 2}}},
        {&MetaDataRegistry::ethernetSwitchProblemType,
         "Ethernet Switch\tProblem Type",
         {{"Powering Up", 1},
          {"Micro-controller fault", 2},
          {"Power fault", 3},
          {"Over current", 4},
          {"Fan 1 failed or removed", 5},
          {"Temp caution", 6},
          {"Temp failed", 7},
          {"RJ45 module missing", 8},
          {"Fan 2 failed or removed", 9}}},
        {&MetaDataRegistry::powerBusBarSide, "Power Bus Bar Side", {{"Bus Bar A", 1}, {"Bus Bar B", 2}}},
        {&MetaDataRegistry::networkSlotType, "Network Slot Type", {{"Left side", 1}, {"Right side", 2}}},
        {&MetaDataRegistry::bladeZoneType, "Zone Type", {{"Network switch", 13}, {"Server blade", 14}}},
        {&MetaDataRegistry::rackTopologyErrorType,
         "Rack Topology Error Type",
         {{"Invalid cabling", 1}, {"Invalid power zone", 2}}},
        {&MetaDataRegistry::powerRequestDeniedReason,
         "Power Request Denied Reason",
         {{"Not enough power", 1}, {"Electronic Keying or I/O Configuration Error", 2}}},
        {&MetaDataRegistry::socketDisableCause,
         "Socket Disable Cause",
         {{"Side Band Access", 1},
          {"Access Failure", 2},
          {"SKU Mismatch", 3},
          {"Unsupported SKU", 4},
          {"SKU Mismatch", 5},
          {"Unsupported SKU", 6},
          {"Bootcode Timeout", 7},
          {"CPU Link Training", 8},
          {"PRQ Link Training", 9},
          {"Other", 10},
          {"QMR Access Failure", 11},
          {"Communication Failure", 12},
          {"Already Disabled", 13},
          {"Not Installed", 14}}},
        {&MetaDataRegistry::socketIoError,
         "Socket IO Error",
         {{"Main IO Board", 0}, {"Sub IO Board", 1}, {"Small Form Factor Board", 2}}},
        {&MetaDataRegistry::powerFault,
         "Power Fault",
         {{"3.3V Link", 32}, {"2.5V", 16}, {"1.8V QMR1", 8}, {"1.8V QMR0", 4}, {"1.2V QMR1", 2}, {"1.2V QMR0", 1}}},
        {&MetaDataRegistry::resetErrorType,
         "Reset Error Type",
         {{"HW Exception", 16}, {"BPB Reset", 8}, {"OPB Reset", 4}, {"SRAM Parity Set", 2}, {"WDT Reset", 1}}},
        {&MetaDataRegistry::cpuSkuUnsupportedMap,
         "CPU SKU Unsupported Map",
         {{"Upper CPU 1", 1}, {"Upper CPU 2", 2}, {"Upper CPU 3", 4}, {"Upper CPU 4", 8}}},
        {&MetaDataRegistry::linkStatus,
         "Link Status",
         {{"Fast Mode, Reduced Width", 2}, {"Failed Fast Mode Training", 3}, {"Failed Slow Mode Training", 4}}},
        {&MetaDataRegistry::prqLinkStatus,
         "Link Status",
         {{"Link Trained in, Reduced Width", 2}, {"Link Failed To Train", 3}}},
        {&MetaDataRegistry::errorPathId,
         "Error Path ID",
         {{"Storage controller to external storage box", 1},
          {"Storage controller to internal device", 2},
          {"Storage controller to onboard expander", 3},
          {"Onboard expander to external storage box", 4},
          {"Onboard expander to internal device", 5},
          {"Storage box to storage box", 6},
          {"Storage box to bay in storage box", 7},
          {"Storage controller to switch expander", 8},
          {"Switch expander to storage box", 9}}},
    };
    return specs;
}

// One member of a struct. There is no width here because CreateStructs maps each member as a
// single unsigned char; a wider member would need a change there too.
struct StructField {
    const char* name;
    EnumMetaDataImpl* MetaDataRegistry::*enumType;  // null: the byte type
    // Byte position inside the struct. Members are one byte wide, so 0, 1 and 2 in Chassis lie
    // side by side without overlap.
    std::uint32_t offset;
};

struct StructSpec {
    StructMetaDataImpl* MetaDataRegistry::*field;
    const char* name;
    // Properties are added in this order, whatever their offsets are.
    std::vector<StructField> fields;
};

const std::vector<StructSpec>& StructSpecs()
{
    // The enumType entries name registry fields, not finished types, so this table does not depend
    // on the enumerations existing yet. The pointers behind them are read only when CreateStructs
    // runs.
    static const std::vector<StructSpec> specs = {
        {&MetaDataRegistry::chassisStruct,
         "Chassis",
         {{"Chassis Type", &MetaDataRegistry::chassisType, 0},
          {"Chassis Id", nullptr, 1},
          {"Chassis Port", nullptr, 2}}},
        {&MetaDataRegistry::qmrBoardStruct, "QMR Board", {{"QMR Board", &MetaDataRegistry::qmrBoardType, 0}}},
        {&MetaDataRegistry::memorySingleEntryStruct,
         "Memory Single Entry",
         {{"Module", nullptr, 0}, {"Slot", nullptr, 1}}},
    };
    return specs;
}

// Offsets of the header fields in an event-log entry block.
constexpr std::uint32_t kSeverityOffset = 19;
// Together the offsets leave six bytes for each time stamp: 24 to 29 for the initial update and 30
// to 35 for the last one, with the count directly after them at 36.
constexpr std::uint32_t kCountOffset = 36;
constexpr std::uint32_t kInitialUpdateOffset = 24;
constexpr std::uint32_t kLastUpdateOffset = 30;

}  // namespace

// Takes ownership and hands the pointer back with its concrete type, so that one expression can
// both store the object and set a typed field. The pointer stays valid when the list grows,
// because only the unique_ptr elements move, not the objects.
template <typename T>
T* MetaDataRegistry::Keep(T* object)
{
    allMetaData.emplace_back(object);
    return object;
}

// The public pointers have no initialisers and are indeterminate until their stage has run, so the
// order of these calls matters. A new enumeration or struct field also needs a row in its table,
// or it is never set.
MetaDataRegistry::MetaDataRegistry()
{
    byteType = Keep(new IntegerMetaDataImpl("Byte", 0, 255));
    wordType = Keep(new IntegerMetaDataImpl("Word", 0, 65535));
    doubleWordType = Keep(new IntegerMetaDataImpl("DoubleWord", 0, -1));
    // Must come before CreateStructs, which reads chassisType and qmrBoardType, and before
    // CreateHeaderProperties, which reads severityType.
    CreateEnumerations();
    stringType = Keep(new StringMetaDataImpl);
    timeStampType = Keep(new TimeStampMetaDataImpl);
    CreateStructs();
    // Comes last because it needs byteType, severityType and timeStampType.
    CreateHeaderProperties();
}

// Members are destroyed in reverse order of declaration, so the header properties go before the
// types in allMetaData that they were built on. Keep headerProperties_ declared after allMetaData.
MetaDataRegistry::~MetaDataRegistry() = default;

void MetaDataRegistry::CreateEnumerations()
{
    for (const EnumSpec& spec : EnumSpecs()) {
        // This pointer array lasts for one pass of the loop only; the EnumEntry objects it points
        // to are separate heap objects and outlast it.
        std::vector<EnumEntry*> entries;
        for (const auto& [name, value] : spec.values)
            entries.push_back(new EnumEntry(name, value));
        // The constructor is given no count, so a null pointer marks the end of the list. For
        // YesNo Type the array is Yes = 1, No = 0, null.
        entries.push_back(nullptr);
        // Writes the public field chosen by the row, for example yesNoType, with the pointer that
        // allMetaData now owns.
        this->*spec.field = Keep(new EnumMetaDataImpl(spec.name, entries.data()));
    }
}

void MetaDataRegistry::CreateStructs()
{
    for (const StructSpec& spec : StructSpecs()) {
        auto* type = new StructMetaDataImpl(spec.name);
        this->*spec.field = type;
        for (const StructField& f : spec.fields) {
            // A null enumType selects byteType: Chassis Id and Chassis Port are plain bytes, while
            // Chassis Type uses the chassisType enumeration. The cast gives both branches the
            // common type MetaData*, without which the conditional would not compile.
            MetaData* fieldType = f.enumType != nullptr ? static_cast<MetaData*>(this->*f.enumType) : byteType;
            // The property is attached to the struct only; it is not entered in allMetaData.
            type->addProperty(new PropertyMetaDataImpl(fieldType, f.name, new IntMapper<unsigned char>(f.offset)));
        }
        // Registered once its properties are in place, so the structs follow the string and time
        // stamp types in allMetaData, in table order.
        Keep(type);
    }
}

void MetaDataRegistry::CreateHeaderProperties()
{
    // Header properties belong to no struct, so the registry owns them itself in
    // headerProperties_, and they do not show up in allMetaData.
    auto header = [this](MetaData* type, const char* name, Mapper* mapper) {
        headerProperties_.push_back(std::make_unique<PropertyMetaDataImpl>(type, name, mapper));
        // The raw pointer survives later additions, since growth of the vector moves the owners
        // and leaves the properties where they are.
        return headerProperties_.back().get();
    };
    severityProperty = header(severityType, "Severity", new IntMapper<unsigned char>(kSeverityOffset));
    countProperty = header(byteType, "Count", new IntMapper<unsigned char>(kCountOffset));
    initialUpdateProperty = header(timeStampType, "InitialUpdate", new TimeStampMapper(kInitialUpdateOffset));
    lastUpdateProperty = header(timeStampType, "LastUpdate", new TimeStampMapper(kLastUpdateOffset));
}

MetaDataRegistry* CurrentMetaDataRegistry()
{
    return currentRegistry;
}

void SetCurrentMetaDataRegistry(MetaDataRegistry* registry)
{
    // Replaces the pointer without deleting the previous registry; null clears it.
    currentRegistry = registry;
}
