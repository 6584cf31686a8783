#pragma once
#include <cstdint>
#include <string>

#include "common/foundation/persistent.h"
#include "common/management/controller.h"
#include "common/management/ipmitransport.h"

class XmlObject;

// The baseboard management controller reached by IPMI: requests repeated while it
// answers busy, and the maker's ROM-variable read and indicator setting. It holds
// nothing: every request opens and releases what it needs.
class IpmiController : public Controller, public Persistent {
public:
    static constexpr int kMaxSends = 6;
    static constexpr std::int16_t kBusyPauseMs = 100;
    // The longest ROM-variable name the request carries.
    static constexpr std::size_t kMaxEvName = 9;

    IpmiController() = default;
    IpmiController(const IpmiController&) = default;
    // A controller set up from a description: there is nothing to set up.
    explicit IpmiController(const XmlObject&) {}
    IpmiController& operator=(const IpmiController&) = default;
    ~IpmiController() override = default;

    // True on an answer that is not busy (whatever else its completion code says); at
    // most kMaxSends sends, kBusyPauseMs apart. Throws what the transport throws.
    virtual bool SendRequest(const IpmiRequest& request, IpmiResponse& response);
    // Reads the ROM variable `name` into `destination`, at most `*length` bytes, and
    // stores the count copied in `*length`; `fullLength`, when given, receives the
    // variable's whole length, which exceeds that count when the reply could not carry
    // it all. False (nothing changed) when the variable is not read or its name is
    // longer than kMaxEvName.
    bool ReadEv(const char* name, void* destination, std::uint32_t* length, std::uint32_t* fullLength = nullptr);
    // True when the indicator of `ledType` took `setting`.
    bool SetUidLed(std::uint8_t ledType, std::uint8_t setting);

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override { return "IpmiController"; }
    Persistent* Clone() const override { return new IpmiController(*this); }
};
