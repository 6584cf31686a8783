// The maker's scan-chain register as a device model of the simulated machine:
//   device scan-chain
//     function BB:DD.F        the function whose register at 0xb8 is the chain's
//     entries HH HH ...       the data bytes of entries 0, 1, ... (later entries read 00)
//     wrong-index COUNT       the first COUNT reads answer with the next entry's index
//   end
// Writing 0 to the register resets the chain; each read of it returns the next entry,
// its index in the high byte and its data in the low byte.
#include <cstring>
#include <vector>

#include "standins/sim/descriptionline.h"
#include "standins/sim/lspcidump.h"
#include "standins/sim/simdevicemodel.h"
#include "standins/sim/simmachine.h"

namespace {

constexpr uint32_t kRegister = 0xB8;

class ScanChainModel : public SimDeviceModel {
public:
    void ParseLine(const DescriptionLine& line) override
    {
        const std::string& key = line.words[0];
        if (key == "function") {
            line.ExpectWords(2, 2);
            at_ = line.Address(1, "not a function address: ");
            haveFunction_ = true;
        } else if (key == "entries") {
            entries_ = line.HexBytes(1);
        } else if (key == "wrong-index") {
            line.ExpectWords(2, 2);
            wrongReads_ = static_cast<uint32_t>(line.Number(1, 1000));
        } else {
            line.Fail("unknown key " + QuoteWord(key) + " in a scan-chain block");
        }
    }

    void Finish(const DescriptionLine& blockStart) override
    {
        if (!haveFunction_)
            blockStart.Fail("a scan-chain device needs its function");
    }

    bool ConfigRead(SimMachine& machine, const PciAddress& at, uint32_t offset, uint8_t* out, uint32_t length,
                    uint32_t& error) override
    {
        if (at != at_ || !Covers(offset, length))
            return false;
        error = machine.RawConfigRead(at, offset, out, length);
        const uint16_t entry = NextEntry();
        PutByte(out, offset, length, kRegister, static_cast<uint8_t>(entry));
        PutByte(out, offset, length, kRegister + 1, static_cast<uint8_t>(entry >> 8));
        return true;
    }

    bool ConfigWrite(SimMachine&, const PciAddress& at, uint32_t offset, const uint8_t* in, uint32_t length,
                     uint32_t& error) override
    {
        if (at != at_ || !Covers(offset, length))
            return false;
        uint16_t value = 0;
        for (uint32_t i = 0; i < length; ++i)
            if (offset + i == kRegister || offset + i == kRegister + 1)
                value = static_cast<uint16_t>(value | in[i] << (8 * (offset + i - kRegister)));
        if (value == 0)
            next_ = 0;
        error = 0;
        return true;
    }

private:
    static bool Covers(uint32_t offset, uint32_t length)
    {
        return offset <= kRegister + 1 && offset + length > kRegister;
    }

    static void PutByte(uint8_t* out, uint32_t offset, uint32_t length, uint32_t at, uint8_t value)
    {
        if (at >= offset && at < offset + length)
            out[at - offset] = value;
    }

    uint16_t NextEntry()
    {
        const uint32_t index = next_++;
        const uint8_t data = index < entries_.size() ? entries_[index] : 0;
        uint32_t shown = index;
        if (wrongReads_ > 0) {
            --wrongReads_;
            shown = index + 1;
        }
        return static_cast<uint16_t>((shown & 0xFF) << 8 | data);
    }

    PciAddress at_;
    bool haveFunction_ = false;
    std::vector<uint8_t> entries_;
    uint32_t wrongReads_ = 0;
    uint32_t next_ = 0;
};

const bool registered = [] {
    RegisterSimDeviceModel("scan-chain", [](const DescriptionLine&) { return std::make_unique<ScanChainModel>(); });
    return true;
}();

}  // namespace
