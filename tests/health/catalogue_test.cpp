/*
 * Holds the event log catalogue to its stated totals and checks how records are decoded with it.
 * The facade builds the catalogue on the first operation that needs it, then serves classes by
 * number, and each class serves its record types by code. A record created for a class and code
 * takes its type from there, and a mapper fills its fields from a block of bytes. Lookups can add
 * empty keys, so most tests start with a facade of their own.
 */
#include <gtest/gtest.h>

#include "drain.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/health/eventlog/xevmodel.h"
#include "common/health/model/dataimpl.h"
#include "common/health/model/mapper.h"
#include "common/health/model/metadataregistry.h"
#include "common/health/windowshealthdriverfacadeimpl.h"

namespace {

// Fields common to the registered record types. The catalogue test requires all four in each type
// and leaves them out of the tallies of own fields.
const std::set<std::string> kHeader = {"Severity", "Count", "InitialUpdate", "LastUpdate"};

// The kind of an own field, from its type and mapper.
std::string KindOf(PropertyMetaData* p)
{
    // The property must be a PropertyMetaDataInternal, as the cast result is used directly. A
    // mapper that matches none of the casts counts as a byte, so that tally takes in whatever the
    // others leave over.
    Mapper* mapper = dynamic_cast<PropertyMetaDataInternal*>(p)->getMapper();
    if (dynamic_cast<StructMapper*>(mapper) != nullptr)
        return "struct";
    if (dynamic_cast<StringMapper*>(mapper) != nullptr)
        return "text";
    if (dynamic_cast<IntMapper<unsigned short>*>(mapper) != nullptr)
        return "word";
    if (dynamic_cast<IntMapper<unsigned int>*>(mapper) != nullptr)
        return "dword";
    return "byte";
}

TEST(CatalogueTest, ClassesRecordTypesAndFieldsAddUpToWhatTheCatalogueStates)
{
    WindowsHealthDriverFacadeImpl facade;
    // getXevClass does not build the catalogue, while xevClassCount below does. A second facade is
    // used for counting because looking up a missing number may itself add a key.
    EXPECT_EQ(facade.getXevClass(2), nullptr) << "not built before an operation that builds";
    WindowsHealthDriverFacadeImpl fresh;
    ASSERT_EQ(fresh.xevClassCount(), 24u);
    // Class number to number of record types. Class 12 is registered although it has none. The
    // counts up to class 11 add up to 126 and the others to 125, the two totals checked at the
    // end.
    const std::map<int, std::size_t> perClass = {
        {2, 15}, {3, 56},  {4, 1},  {5, 6},  {6, 4},   {7, 4},  {8, 2},  {9, 9},  {10, 4},  {11, 25}, {12, 0}, {13, 3},
        {14, 6}, {15, 39}, {17, 5}, {18, 3}, {19, 13}, {20, 4}, {32, 2}, {33, 2}, {34, 23}, {37, 22}, {38, 1}, {39, 2}};
    std::map<int, std::size_t> counted;
    std::map<std::string, int> kinds, kindsFirst;
    int typesFirst = 0, typesSecond = 0, fieldsFirst = 0, fieldsSecond = 0;
    std::set<int> structNumbers;
    int structFields = 0;
    for (XevClass* c : Drain(fresh.getXevClasses())) {
        ASSERT_NE(c, nullptr);
        counted[c->getNumber()] = c->getRecordTypeCount();
        EXPECT_EQ(fresh.getXevClass(c->getNumber()), c);
        for (XevRecordType* t : Drain(c->getRecordTypes())) {
            EXPECT_EQ(t->getXevClass(), c);
            // The tallies are kept in two parts, split after class 11, so a wrong total points to
            // the half it comes from.
            bool first = c->getNumber() <= 11;
            (first ? typesFirst : typesSecond)++;
            std::set<std::string> headerSeen;
            for (PropertyMetaData* p : Drain(t->getStructMetaData()->getProperties())) {
                if (kHeader.count(p->getName()) != 0) {
                    headerSeen.insert(p->getName());
                    continue;
                }
                (first ? fieldsFirst : fieldsSecond)++;
                kinds[KindOf(p)]++;
                // rfind with position 0 tests for the prefix only. For "struct:632" the seven
                // characters of the prefix are skipped and 632 goes into the set.
                if (p->getName().rfind("struct:", 0) == 0) {
                    ++structFields;
                    structNumbers.insert(std::stoi(p->getName().substr(7)));
                }
            }
            EXPECT_EQ(headerSeen, kHeader) << t->getStructMetaData()->getName();
        }
    }
    EXPECT_EQ(counted, perClass);
    EXPECT_EQ(typesFirst, 126);
    EXPECT_EQ(typesSecond, 125);
    EXPECT_EQ(fieldsFirst, 301);
    EXPECT_EQ(fieldsSecond, 252);
    // The five kinds sum to 553, the same as the 301 and 252 own fields, because each own field is
    // counted once by kind and once by half.
    EXPECT_EQ(kinds,
              (std::map<std::string, int>{{"byte", 272}, {"dword", 10}, {"struct", 121}, {"text", 143}, {"word", 7}}));
    EXPECT_EQ(structFields, 121);
    // A set drops duplicates, so its size equals the number of struct fields only if no number
    // occurs twice.
    EXPECT_EQ(structNumbers.size(), 121u) << "struct numbers are unique";
    EXPECT_EQ(*structNumbers.begin(), 632);
    EXPECT_EQ(*structNumbers.rbegin(), 1622);
    EXPECT_EQ(fresh.xevClassCount(), 24u) << "a second build changes nothing";
}

TEST(CatalogueTest, TheDefaultRecordTypeStandsInItsOwnUnregisteredClass)
{
    WindowsHealthDriverFacadeImpl facade;
    // The default record type exists only once the catalogue is built, and asking for it does not
    // build it, hence the explicit call.
    facade.ensureXevSchema();
    XevRecordType* unknown = facade.defaultRecordType();
    ASSERT_NE(unknown, nullptr);
    std::vector<std::string> names;
    for (PropertyMetaData* p : Drain(unknown->getStructMetaData()->getProperties()))
        names.push_back(p->getName());
    // Besides the common fields this type has Class and Code, so an entry of unknown kind can
    // still show which numbers it carried.
    EXPECT_EQ(names, (std::vector<std::string>{"Class", "Code", "Count", "InitialUpdate", "LastUpdate", "Severity"}));
    ASSERT_NE(unknown->getXevClass(), nullptr);
    EXPECT_EQ(unknown->getXevClass()->getNumber(), 0);
    EXPECT_EQ(unknown->getXevClass()->getName(), "Unknown");
    // Class 15 lists a type for code 0 that is also named Unknown. The two can only be told apart
    // by their address, not by name.
    XevRecordType* diagsUnknown = facade.getXevClass(15)->getRecordType(0);
    ASSERT_NE(diagsUnknown, nullptr);
    EXPECT_NE(diagsUnknown, unknown);
    EXPECT_EQ(diagsUnknown->getStructMetaData()->getName(), "Unknown");
    XevClass* previous = facade.getXevClass(2);
    facade.ensureXevSchema();
    EXPECT_EQ(facade.getXevClass(2), previous) << "the same objects stay registered";
}

TEST(CatalogueTest, LookupsEnterMissingKeysWithoutObjects)
{
    WindowsHealthDriverFacadeImpl facade;
    ASSERT_EQ(facade.xevClassCount(), 24u);
    // The lookup inserts number 50 with a null object, which raises the count from 24 to 25. Code
    // that enumerates classes must therefore expect null elements.
    EXPECT_EQ(facade.getXevClass(50), nullptr);
    EXPECT_EQ(facade.xevClassCount(), 25u);
    std::vector<XevClass*> classes = Drain(facade.getXevClasses());
    ASSERT_EQ(classes.size(), 25u);
    EXPECT_EQ(classes.back(), nullptr) << "number 50 enumerates as a null element";
    XevClass* memory = facade.getXevClass(3);
    // Record types behave the same way: the missing code 10 raises the count of this class from 56
    // to 57.
    EXPECT_EQ(memory->getRecordType(10), nullptr);
    EXPECT_EQ(memory->getRecordTypeCount(), 57u);
    // The facade takes over the new object; nothing here deletes it. Number 3 was already a key,
    // so the count stays at 25, and the old pointer remains usable after the replacement.
    XevClass* second = new XevClassImpl(3, "Replacement");
    facade.registerXevClass(second);
    EXPECT_EQ(facade.getXevClass(3), second);
    EXPECT_EQ(memory->getName(), "Main Memory") << "the class it replaced stays alive";
    facade.registerXevClasses({});
    EXPECT_EQ(facade.xevClassCount(), 25u);
}

// Decodes an entry block with a record type of the catalogue.
std::map<std::string, std::string> Decode(WindowsHealthDriverFacadeImpl& facade, int number, std::uint32_t code,
                                          const std::vector<uint8_t>& block)
{
    // The caller owns the created record. The block is read from offset 0, then each value is
    // turned into text and stored by field name; the type's name is added under "@type" to show
    // which layout was chosen.
    std::unique_ptr<XevRecordImpl> record(facade.createXevRecord(number, code));
    StructMapper(0).load(block, record->getData(), 0);
    std::map<std::string, std::string> fields;
    Enumeration<PropertyData*> values = record->getData()->getProperties();
    while (values.hasMoreElements()) {
        PropertyData* value = values.nextElement();
        fields[value->getPropertyMetaData()->getName()] = value->getData()->toString();
    }
    fields["@type"] = record->getRecordType()->getStructMetaData()->getName();
    return fields;
}

TEST(CatalogueTest, RecordTypesDecodeTheirBytesAsListed)
{
    WindowsHealthDriverFacadeImpl facade;
    // One block is decoded by several record types, so the results differ only through their
    // layouts. Bytes 41 and 42 form a little-endian word, 0x01 + 0x02 * 256 = 513, while Action
    // reads byte 41 alone. The zero after byte 45 ends the text "X".
    std::vector<uint8_t> block(331, 0);
    block[19] = 9;
    block[40] = 3;
    block[41] = 0x01;
    block[42] = 0x02;
    block[43] = 0x07;
    block[44] = 0x0e;
    block[45] = 'X';
    auto config = Decode(facade, 3, 7, block);
    EXPECT_EQ(config["@type"], "Config Change");
    EXPECT_EQ(config["Action"], "Remove") << "byte 41";
    EXPECT_EQ(config["Size"], "513") << "bytes 41 and 42";
    auto failure = Decode(facade, 11, 1, block);
    EXPECT_EQ(failure["Error"], "14");
    EXPECT_EQ(failure["Message"], "Calibration Table Invalid") << "byte 44 again, as an enumeration";
    EXPECT_EQ(failure["Chassis Name"], "X");
    EXPECT_EQ(failure["Severity"], "Caution");
    block[43] = 2;
    block[44] = 13;
    auto blade = Decode(facade, 34, 19, block);
    EXPECT_EQ(blade["@type"], "Blade Inserted");
    EXPECT_EQ(blade["Zone Id"], "Right side") << "Network Slot Type";
    EXPECT_EQ(blade["Zone Type"], "Network switch") << "the second enumeration named Zone Type";
    EXPECT_EQ(blade["struct:1481"], "");
    auto hardware = Decode(facade, 3, 5, block);
    EXPECT_EQ(hardware["Slot"], "Internal storage") << "typed by Chassis Type";
    // Class 3 has no code 10, so the record falls back to the default type, recognisable by its
    // Class field.
    auto unknown = Decode(facade, 3, 10, block);
    EXPECT_EQ(unknown["@type"], "Unknown") << "a code the class does not list";
    EXPECT_EQ(unknown.count("Class"), 1u);
    std::unique_ptr<XevRecordImpl> connectivity(facade.createXevRecord(34, 9));
    // The trailing blank is part of the stored name, and the comparison needs it.
    EXPECT_EQ(connectivity->getRecordType()->getStructMetaData()->getName(), "Loss of Chassis Connectivity ");
    // A new record has tag -1 and entry id 0 until they are set.
    EXPECT_EQ(connectivity->getTag(), -1);
    EXPECT_EQ(connectivity->getEntryId(), 0);
    connectivity->setTag(7);
    EXPECT_EQ(connectivity->getTag(), 7);
}

TEST(CatalogueTest, MetaDataOfTheRegistryIsCountedWithoutTheCatalogue)
{
    WindowsHealthDriverFacadeImpl facade;
    // The order matters: the last check can only show that counting builds nothing because no
    // earlier call has built the catalogue.
    EXPECT_EQ(facade.metaDataCount(), 47u);
    EXPECT_EQ(Drain(facade.getAllMetaData()).size(), 47u);
    EXPECT_EQ(facade.defaultRecordType(), nullptr) << "not built for that";
}

}  // namespace
