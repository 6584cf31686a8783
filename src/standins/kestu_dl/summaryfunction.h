#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the sibling library knows of one PCI function of domain 0.
struct SummaryFunction {
    int bus = 0;
    int device = 0;
    int function = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t deviceId = 0;
    std::uint16_t subVendorId = 0;
    std::uint16_t subsystemId = 0;
    std::uint8_t revisionId = 0;
    std::uint8_t classCode = 0;
    std::uint8_t subClassCode = 0;
    std::uint32_t bar0 = 0;        // the BAR0 register as read
    std::uint32_t ioPortBase = 0;  // start of the function's first I/O range, 0 when none
    int slotNumber = 0;            // physical slot, 0 when none is known
    std::string caption;
};

// The PCI summary text every reader of the component parses. The contract, fixed here:
//   <pciSummary>
//     <structure name="pciDevice" description="CAPTION"    one per function, ordered by
//                caption="CAPTION">                        bus, device, function; the
//                                                          caption also as a property
//       <property name="bus" value="0"/>                   decimal 0-255
//       <property name="device" value="3"/>                decimal 0-31
//       <property name="function" value="0"/>              decimal 0-7
//       <property name="vendorID" value="8086"/>           four upper-case hex digits;
//       <property name="deviceID" value="1237"/>           likewise subVendorID and
//       ...                                                subsystemID
//       <property name="revisionID" value="02h"/>          two upper-case hex digits and "h"
//       <property name="classCode" value="06"/>            two upper-case hex digits, as
//       <property name="subClassCode" value="00"/>         subClassCode
//       <property name="slotNumber" value="0"/>            decimal, 0 when none
//       <property name="caption" value="CAPTION"/>         text
//       <property name="BAR0" value="FEBC0000"/>           eight upper-case hex digits
//       <property name="ioPortBaseAddress0" value="0000"/> four upper-case hex digits
//     </structure>
//   </pciSummary>
// Readers that parse "device", "function" or "slotNumber" as hexadecimal see the same
// value for every number below 10.
std::string WritePciSummary(std::vector<SummaryFunction> functions);

// The summary when no function list can be made: a root "error" holding the reason as
// its text and no structure, so every reader finds no function.
std::string WriteErrorSummary(const std::string& reason);
