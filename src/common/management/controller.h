#pragma once
#include <cstdint>

#include "common/foundation/persistent.h"

// The root of the things that reach buses behind the server's management processor.
class Controller {
public:
    virtual ~Controller() = default;
};

// A controller with byte access to I2C devices, and persistence.
class I2CController : public Controller, public Persistent {
public:
    virtual std::uint8_t ReadByte(std::uint8_t bus, std::uint8_t device, std::uint8_t reg) = 0;
    virtual void WriteByte(std::uint8_t bus, std::uint8_t device, std::uint8_t value, std::uint8_t reg) = 0;
    virtual bool IsDeviceInstalled(std::uint8_t bus, std::uint8_t device);

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
};
