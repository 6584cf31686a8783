#pragma once
#include <memory>
#include <string>

#include "common/platform/devicechannel.h"
#include "interfaces/healthrequests.h"
#include "standins/sim/simmachine.h"

// The health driver of a simulated machine: its version, port accesses, physical
// reads, slot numbers, data tables, SDR replies, the control byte and the temperature
// threshold, the event log, ROM environment variables and the IPMI pass-through. Requests it does not know are refused with EOPNOTSUPP.
class SimHealthDriverChannel : public DeviceChannel {
public:
    explicit SimHealthDriverChannel(std::shared_ptr<SimMachine> machine);
    uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t& returned) override;

private:
    uint32_t Version(void* output, uint32_t outputSize, uint32_t& returned);
    uint32_t PortRecord(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                        uint32_t& returned);
    uint32_t ReadPhysical(const void* input, uint32_t inputSize, void* output, uint32_t outputSize, uint32_t& returned);
    uint32_t Slot(const void* input, uint32_t inputSize, void* output, uint32_t outputSize, uint32_t& returned);
    uint32_t DataTable(const void* input, uint32_t inputSize, void* output, uint32_t outputSize, uint32_t& returned);
    uint32_t LedSpd(const LedSpdCommand& command, uint8_t* output, uint32_t outputSize, uint32_t& returned);
    uint32_t Sdr(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                 uint32_t& returned);
    uint32_t ControlByte(const void* input, uint32_t inputSize, void* output, uint32_t outputSize, uint32_t& returned);
    uint32_t Threshold(const void* input, uint32_t inputSize, void* output, uint32_t outputSize, uint32_t& returned);
    uint32_t EventLog(const void* input, uint32_t inputSize, void* output, uint32_t outputSize, uint32_t& returned);
    uint32_t RomRead(const void* input, uint32_t inputSize, void* output, uint32_t outputSize, uint32_t& returned);
    uint32_t RomWrite(const void* input, uint32_t inputSize, uint32_t& returned);
    // Asks the machine's baseboard management controller.
    uint32_t IpmiPassThrough(const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                             uint32_t& returned);
    uint32_t Refuse(const std::string& what);

    std::shared_ptr<SimMachine> machine_;
};
