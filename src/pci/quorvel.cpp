#include "pci/quorvel.h"

#include <atomic>
#include <map>
#include <mutex>

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/streamfield.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/runmodes.h"
#include "common/testframework/copyinplace.h"
#include "common/testframework/testcomponent.h"
#include "pci/bursttests.h"
#include "pci/hotplugcontroller.h"
#include "pci/quorveldriver.h"

PCITEST_REGISTER_CLASS(QUORVEL)

namespace {

constexpr std::int32_t kCardType = 2;
constexpr std::uint8_t kNoCard = 255;

// Card devices alive in the process, and whether the driver has been used since its last
// clean-up: the framework copies and drops devices all the time, so only the last one to
// go may unload the library under the others.
std::atomic<int> g_liveDevices{0};
std::atomic<bool> g_driverUsed{false};

// How many devices hold each card open: a copy that goes must not close the card under
// the device it was copied from.
std::mutex g_holdersLock;
std::map<std::int32_t, int> g_holders;

void Hold(std::int32_t index)
{
    std::lock_guard<std::mutex> guard(g_holdersLock);
    ++g_holders[index];
}

// Whether the device let go of was the card's last holder.
bool LetGo(std::int32_t index)
{
    std::lock_guard<std::mutex> guard(g_holdersLock);
    auto found = g_holders.find(index);
    if (found == g_holders.end())
        return true;
    if (--found->second > 0)
        return false;
    g_holders.erase(found);
    return true;
}

void OpenDriver(const char* prefix)
{
    g_driverUsed = true;
    QuorvelDriverInitialize();
    LogMessage("%sdriver open result = %x\n", prefix, static_cast<unsigned>(QuorvelDriverLoad()));
}

// A device restored from a stream holds a card this process never opened: closing it
// loads the driver too, which must then be cleaned up like any other use.
void CloseCard(std::int32_t index)
{
    g_driverUsed = true;
    QuorvelCloseDevice(static_cast<std::uint32_t>(index));
}

// Unloads and cleans up the driver when it was used and no card device is left: the
// library stays loaded for the process and must not hold the cards' device past the
// component that used it.
void ReleaseDriverWhenIdle()
{
    if (g_liveDevices == 0 && g_driverUsed.exchange(false)) {
        QuorvelDriverUnload();
        QuorvelDriverCleanup();
    }
}

}  // namespace

QUORVEL::QUORVEL()
{
    ++g_liveDevices;
}

QUORVEL::QUORVEL(const QUORVEL& other)
    : Device(other), opened_(other.opened_), config_(other.config_), bus_(other.bus_), spare_(other.spare_),
      slot_(other.slot_), cardType_(other.cardType_), cardIndex_(other.cardIndex_), spareText_(other.spareText_)
{
    ++g_liveDevices;
    if (opened_ != 0)
        Hold(cardIndex_);
}

QUORVEL::QUORVEL(const std::string& name) : Device(name, true)
{
    ++g_liveDevices;
}

QUORVEL::~QUORVEL()
{
    if (opened_ != 0 && LetGo(cardIndex_))
        CloseCard(cardIndex_);
    --g_liveDevices;
    ReleaseDriverWhenIdle();
}

void QUORVEL::Serialize(ptstream& stream, bool storing, std::uint32_t version)
{
    if (!storing)
        SetOpened(0);
    Device::Serialize(stream, storing, version);
    StreamField(stream, storing, bus_);
    for (std::int32_t& spare : spare_)
        StreamField(stream, storing, spare);
    StreamFields(stream, storing, slot_, cardType_, cardIndex_, opened_, spareText_);
    for (std::uint8_t& byte : config_)
        StreamField(stream, storing, byte);
    if (!storing && opened_ != 0)
        Hold(cardIndex_);
}

void QUORVEL::SetOpened(std::int32_t opened)
{
    if (opened_ != 0 && opened == 0)
        LetGo(cardIndex_);
    else if (opened_ == 0 && opened != 0)
        Hold(cardIndex_);
    opened_ = opened;
}

void QUORVEL::SetCardIndex(std::int32_t index)
{
    // The card is held and let go by index: an opened device's hold moves with it.
    if (opened_ != 0 && index != cardIndex_) {
        LetGo(cardIndex_);
        Hold(index);
    }
    cardIndex_ = index;
}

void QUORVEL::CopyFrom(const Persistent& other)
{
    CopyInPlace(*this, other);
}

void QUORVEL::Initialize()
{
    LogMessage("QUORVEL::Initialize() \n");
    SetOpened(0);
    QUORVELOpenDevices();
}

void QUORVEL::QUORVELOpenDevices()
{
    LogMessage("QUORVEL::QUORVELOpenDevices( void ) \n");
    if (opened_ != 0)
        return;
    OpenDriver("QUORVEL ");
    LogMessage("Number of QUORVEL cards = %x\n", static_cast<unsigned>(QuorvelGetNumTotalCards()));
    const auto index = static_cast<std::uint32_t>(cardIndex_);
    if (QuorvelOpenDevice(index) != 0) {
        config_.fill(0);
        const std::int32_t result = QuorvelGetConfigStruct(index, config_.data());
        if (result == 0)
            LogMessage("QUORVEL Get Configuration Failed %x\n", static_cast<unsigned>(result));
        else
            LogMessage("QUORVEL Get Configuration worked on device %x\n", index);
    } else {
        LogMessage("Open QUORVEL Device %d Failed.\n", cardIndex_);
    }
    SetOpened(1);
}

void QUORVEL::QUORVELCloseDevices()
{
    CloseCard(cardIndex_);
    SetOpened(0);
}

std::uint8_t QUORVEL::GetCardIndex() const
{
    return opened_ != 0 ? static_cast<std::uint8_t>(cardIndex_) : kNoCard;
}

void QUORVEL::CopyConfigBlock(std::uint8_t /*index*/, ConfigBlock& destination) const
{
    if (opened_ != 0)
        destination = config_;
}

void QUORVEL::DoID(XmlObject& element, bool /*catalog*/)
{
    LogMessage("QUORVEL::DoID( XmlObject& xoDevice, bool catalogRequested ) \n");
    element.SetAttribute("category", HotplugCategory());
    SetCaption(Translate("QUOR-VEL Test Card") + " - " + Translate("Slot") + " " + std::to_string(slot_));
    element.SetAttribute("caption", GetCaption());
    element.SetAttribute("description", Translate("QUOR-VEL Test Card"));
    element.AddProperty("pcibus", Translate("PCI Bus"), std::to_string(bus_), 0);
    if (!dvmIsFactory())
        return;
    AddTestWithXml(new BurstReadCyclesTest(this), element);
    AddTestWithXml(new BurstWriteCyclesTest(this), element);
}

std::int32_t QUORVEL::TELVARAllocSlaveMemory(std::uint8_t)
{
    LogMessage("TELVARAllocSlaveMemory not used\n");
    return 0;
}

std::int32_t QUORVEL::QUORVELAllocUserMemory(std::uint8_t, std::int32_t, void*)
{
    LogMessage("QUORVELAllocUserMemory not used\n");
    return 0;
}

void QUORVEL::TELVARFreeSlaveMemory(void*)
{
    LogMessage("TELVARFreeSlaveMemory not used\n");
}

std::int32_t QUORVEL::QUORVELFreeUserMemory(std::uint8_t, void*, std::int32_t)
{
    LogMessage("QUORVELFreeUserMemory not used\n");
    return 0;
}

std::int32_t QUORVEL::QUORVELConfigureMaster(std::uint8_t, void*)
{
    LogMessage("QUORVELConfigureMaster\n");
    return 0;
}

std::int32_t QUORVEL::QUORVELConfigureSlave(std::uint8_t, void*)
{
    LogMessage("QUORVELConfigureSlave\n");
    return 0;
}

std::int32_t QUORVEL::QUORVELMasterCycle(std::uint8_t, void*)
{
    LogMessage("QUORVELMasterCycle\n");
    return 0;
}

std::int32_t QUORVEL::QUORVELSpareOperation()
{
    return 0;
}

std::int32_t QUORVEL::QUORVELPowerUpInitCycle(std::uint8_t)
{
    LogMessage("QUORVELPowerUpInitCycle\n");
    return 0;
}

std::int32_t QUORVEL::QUORVELInterruptTest(std::uint8_t, std::int32_t)
{
    LogMessage("QUORVELInterruptTest\n");
    return 0;
}

std::int32_t QUORVEL::QUORVELSetLocal(std::uint8_t)
{
    LogMessage("QUORVELSetLocal\n");
    return 0;
}

void QUORVELTestCardDiscovery(TestComponent& component)
{
    if (!dvmIsFactory())
        return;
    OpenDriver("trelk ");
    const std::int32_t count = QuorvelGetNumTotalCards();
    LogMessage("trelk Number of QUORVEL cards = %x\n", static_cast<unsigned>(count));
    for (std::int32_t index = 0; index < count; ++index) {
        const auto card = static_cast<std::uint32_t>(index);
        if (QuorvelOpenDevice(card) == 0) {
            LogMessage("trelk Open QUORVEL Device %d Failed.\n", index);
            continue;
        }
        auto device = std::make_unique<QUORVEL>("QUORVELTESTCARD");
        device->SetCardIndex(index);
        LogMessage("hotplug: QUORVELTestCardDiscovery()  card index = %x\n", card);
        device->SetBus(QuorvelGetBus(card));
        LogMessage("hotplug: QUORVELTestCardDiscovery()  bus = %x\n", static_cast<unsigned>(device->GetBus()));
        device->SetSlot(QuorvelGetUISlotNumber(card));
        LogMessage("hotplug: QUORVELTestCardDiscovery()  slot = %x\n", static_cast<unsigned>(device->GetSlot()));
        device->SetCardType(kCardType);
        component.InsertDevice(std::move(device));
        QuorvelCloseDevice(card);
    }
    ReleaseDriverWhenIdle();  // no card opened
}
