// Persistence files kept from before the element model was reworked (golden/, written
// by golden/regenerate.sh): each is read back and written again byte for byte, and what
// it holds is what was saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/classregistry.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/xmlobject.h"
#include "common/testframework/device.h"
#include "common/testframework/testcomponent.h"
#include "pci/pcisummary.h"
#include "testpaths.h"

namespace {

std::string GoldenPath(const std::string& name)
{
    return TestSourceDir() + "/tests/pci/golden/" + name;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Objects = std::vector<std::unique_ptr<Persistent>>;

// A component's stream carries the process's PCI summary, and reading one adds to it as
// a process's one restore adds to its empty summary: each read starts from an empty
// one, and the summary a test found is put back afterwards.
class KeptSummary {
public:
    KeptSummary() : kept_(ProcessPciSummary()) {}
    KeptSummary(const KeptSummary&) = delete;
    KeptSummary& operator=(const KeptSummary&) = delete;
    ~KeptSummary() { ProcessPciSummary() = kept_; }

private:
    PciSummary kept_;
};

// Every top-level object of the stream, in order.
Objects ReadAll(const std::string& bytes)
{
    Objects objects;
    ProcessPciSummary() = PciSummary();
    iptstream in(bytes, StreamSource::Memory);
    while (in.BytesLeft() > 0)
        objects.emplace_back(in.ReadOwnedPointer<Persistent>());
    in.Close();
    return objects;
}

std::string WriteAll(const Objects& objects)
{
    optstream out;
    for (const auto& object : objects)
        out.WritePointer(object.get());
    return out.Bytes();
}

// Compares with the golden file, or (PCITEST_WRITE_GOLDEN naming the directory) writes
// it: the generator's half of regenerate.sh.
void ExpectGolden(const std::string& name, const std::string& bytes)
{
    if (const char* dir = std::getenv("PCITEST_WRITE_GOLDEN")) {
        std::ofstream(std::string(dir) + "/" + name, std::ios::binary) << bytes;
        return;
    }
    const std::string golden = ReadBytes(GoldenPath(name));
    ASSERT_FALSE(golden.empty()) << name;
    EXPECT_TRUE(bytes == golden) << name << ": " << bytes.size() << " bytes written, " << golden.size()
                                 << " in the file";
}

// Every class registered for the streams but the component, whose stream carries the
// process's summary; the component files hold it.
const char* const kRegisteredClasses[] = {
    "XmlAttribute",
    "XmlObject",
    "BooleanParameter",
    "StringParameter",
    "ParameterList",
    "EnumerationParameter",
    "EnumOption",
    "Interface",
    "SearchDevice",
    "IpmiController",
    "TavrinController",
    "PciExpressCard",
    "OptionPciCard",
    "BurstReadCyclesTest",
    "BurstWriteCyclesTest",
    "PCIHotplugSlotPowerTest",
    "PCIHotplugLEDTest",
    "PCIBus",
    "pcidevice",
    "hotplugslotdevice",
    "pciexpanderslotdevice",
    "OptionCardVerTest",
    "RestorePciConfig",
    "QUORVEL",
    "PciExpanderCardSlotTest",
    "PciExpressLaneSpeedTest",
    "ExpressWidthSpeedTest",
    "ReadTest",
    "CommandRegTest",
    "StatusRegTest",
    "BISTTest",
    "HotPlugController",
    "PciRiserCard",
    "PCIHotplugTest",
    "HotplugLEDCountTest",
    "PCIHotplugLEDRandomTest",
    "PushbuttonHotplugTest",
};

Objects DefaultObjects()
{
    Objects objects;
    for (const char* name : kRegisteredClasses) {
        const ClassRecord* record = ClassRegistry::Find(name);
        EXPECT_NE(record, nullptr) << name;
        if (record != nullptr)
            objects.emplace_back(record->creator());
    }
    return objects;
}

TEST(PersistenceGolden, TodaysObjectsWriteTheFilesAsTheyWere)
{
    ExpectGolden("every-class.stream", WriteAll(DefaultObjects()));
    XmlObject tree(ReadBytes(GoldenPath("tree.xml")));
    ASSERT_EQ(tree.GetName(), "report");
    optstream out;
    out.WritePointer(&tree);
    ExpectGolden("tree.stream", out.Bytes());
}

TEST(PersistenceGolden, EveryFileIsReadBackAndWrittenAgainByteForByte)
{
    const KeptSummary kept;
    for (const char* name :
         {"every-class.stream", "tree.stream", "factory-component.stream", "online-component.stream"}) {
        SCOPED_TRACE(name);
        const std::string golden = ReadBytes(GoldenPath(name));
        ASSERT_FALSE(golden.empty());
        const Objects objects = ReadAll(golden);
        ASSERT_FALSE(objects.empty());
        const std::string again = WriteAll(objects);
        EXPECT_EQ(again.size(), golden.size());
        EXPECT_TRUE(again == golden);
    }
}

TEST(PersistenceGolden, TheTreeComesBackWithItsTextLinksAndDepths)
{
    const KeptSummary kept;
    const Objects objects = ReadAll(ReadBytes(GoldenPath("tree.stream")));
    ASSERT_EQ(objects.size(), 1u);
    const auto* tree = dynamic_cast<const XmlObject*>(objects.front().get());
    ASSERT_NE(tree, nullptr);
    const XmlObject parsed(ReadBytes(GoldenPath("tree.xml")));
    EXPECT_EQ(tree->ToString(), parsed.ToString());
    EXPECT_EQ(tree->GetDeclarationAttribute("standalone"), "yes");
    EXPECT_EQ(tree->GetAttribute("lines"), "a\nb\rc\td");
    const XmlObject* deepest = tree->SelectFirst("device/deeper/deepest");
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->GetDepth(), 3);
    EXPECT_EQ(deepest->GetText(), "leaf text 'quoted'");
    EXPECT_EQ(deepest->GetParent()->GetParent()->GetParent(), tree);
}

// The factory machine has a device of every class the component discovers.
TEST(PersistenceGolden, TheFactoryComponentHoldsADeviceOfEveryClass)
{
    const KeptSummary kept;
    const Objects objects = ReadAll(ReadBytes(GoldenPath("factory-component.stream")));
    ASSERT_EQ(objects.size(), 1u);
    const auto* component = dynamic_cast<const TestComponent*>(objects.front().get());
    ASSERT_NE(component, nullptr);
    std::set<std::string> classes;
    for (const Device* device : component->GetDevices())
        classes.insert(device->GetClassName());
    EXPECT_EQ(classes,
              (std::set<std::string>{"HotPlugController", "OptionPciCard", "PCIBus", "PciExpressCard", "PciRiserCard",
                                     "QUORVEL", "hotplugslotdevice", "pciexpanderslotdevice"}));
    const XmlObject summary = ProcessPciSummary().Tree();
    EXPECT_GT(std::distance(summary.ChildrenBegin(), summary.ChildrenEnd()), 10);
}

}  // namespace
