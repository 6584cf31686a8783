/*
 * Checks the building blocks that turn little-endian record bytes into typed values and back.
 * Enumerations walk the parts through shared handles, metadata objects describe types and
 * properties, data objects hold values, and mappers move a value between a record and a data
 * object at a fixed offset. The mapper tests set up descriptions first, attach values to them,
 * then load or store and compare numbers, text or bytes. Descriptions are passed by address, so
 * they have to outlive whatever points to them.
 */
#include <gtest/gtest.h>

#include "drain.h"

#include <array>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "common/health/model/dataimpl.h"
#include "common/health/model/enumeration.h"
#include "common/health/model/mapper.h"
#include "common/health/model/metadataimpl.h"
#include "interfaces/packedblock.h"

namespace {

// A source that counts how many of its kind are alive.
int liveSources = 0;
class CountedSource : public BaseMaster<int*> {
public:
    explicit CountedSource(std::vector<int*> items) : items_(std::move(items)) { ++liveSources; }
    ~CountedSource() override { --liveSources; }
    bool hasMoreElements() override { return next_ < items_.size(); }
    // Precondition: hasMoreElements() is true, because next_ is used as an index without a check.
    int* nextElement() override { return items_[next_++]; }

private:
    std::vector<int*> items_;
    std::size_t next_ = 0;
};

TEST(EnumerationTest, CopiesShareOnePositionAndTheLastHandleDeletesTheSource)
{
    int a = 1, b = 2, c = 3;
    {
        Enumeration<int*> first(new CountedSource({&a, &b, &c}));
        {
            // The position lives in the source, not in the handle: copy takes &a, first goes on
            // with &b, and with copy gone first still continues at &c.
            Enumeration<int*> copy(first);
            EXPECT_EQ(copy.nextElement(), &a);
            EXPECT_EQ(first.nextElement(), &b) << "the copy moved the shared position";
        }
        EXPECT_EQ(liveSources, 1) << "one of two copies gone: the source stays";
        EXPECT_EQ(first.nextElement(), &c);
        EXPECT_FALSE(first.hasMoreElements());
    }
    EXPECT_EQ(liveSources, 0);
}

TEST(EnumerationTest, ContainersAreWalkedInPlaceInTheirOrder)
{
    std::map<int, std::unique_ptr<int>> owned;
    // Key 3 goes in before key 1, so getting 10 first shows key order and not insertion order.
    owned[3] = std::make_unique<int>(30);
    owned[1] = std::make_unique<int>(10);
    std::vector<int*> values = Drain(makeMappedEnumeration(owned));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(*values[0], 10);
    EXPECT_EQ(values[1], owned[3].get()) << "the map's own objects, no copies";
    std::vector<int*> empty;
    EXPECT_FALSE((makeSimpleEnumeration<int*>(empty)).hasMoreElements());
    int x = 0, y = 0;
    std::vector<int*> plain = {&y, &x};
    EXPECT_EQ(Drain(makeSimpleEnumeration<int*>(plain)), plain);
}

TEST(EnumerationTest, NestedEnumerationsChainAndDropUsedUpHandles)
{
    int v[5] = {};
    {
        // The middle source is empty, so the chain has to step over it from v[1] to v[2] instead
        // of ending there.
        std::vector<Enumeration<int*>> handles = {Enumeration<int*>(new CountedSource({&v[0], &v[1]})),
                                                  Enumeration<int*>(new CountedSource({})),
                                                  Enumeration<int*>(new CountedSource({&v[2], &v[3], &v[4]}))};
        Enumeration<int*> nested = makeNestedEnumeration(handles.data(), handles.size());
        handles.clear();
        EXPECT_EQ(liveSources, 3) << "the nested source holds its own copies";
        EXPECT_EQ(Drain(nested), (std::vector<int*>{&v[0], &v[1], &v[2], &v[3], &v[4]}));
        EXPECT_FALSE(nested.hasMoreElements());
        EXPECT_FALSE(nested.hasMoreElements()) << "and again";
        // nested is still in scope, so the count falls to 0 through exhaustion and not through its
        // destructor.
        EXPECT_EQ(liveSources, 0) << "every used-up handle released its source";
    }
    Enumeration<int*> none = makeNestedEnumeration<int*>(nullptr, 0);
    EXPECT_FALSE(none.hasMoreElements());
}

// Type descriptions shared by address. Properties and values keep pointers to them, so a Fixture
// is declared before those and destroyed after them.
struct Fixture {
    IntegerMetaDataImpl byte{"Byte", 0, 255};
    IntegerMetaDataImpl word{"Word", 0, 65535};
    // The maximum -1 is 0xffffffff read as a signed 32-bit number. getMaximum() returns it as -1,
    // so it cannot be compared as an ordinary upper limit.
    IntegerMetaDataImpl dword{"DoubleWord", 0, -1};
    StringMetaDataImpl text;
    TimeStampMetaDataImpl time;
};

TEST(MetaDataTest, EnumerationNamesTakeTheFirstMatchAndParseErrorOtherwise)
{
    // A null pointer ends the list. The metadata takes over the entries before it, which is why
    // the test does not delete them. Value 1 stands at indexes 0 and 2, and the lookup answers 0.
    EnumEntry* entries[] = {new EnumEntry("Yes", 1), new EnumEntry("No", 0), new EnumEntry("Again", 1), nullptr};
    EnumMetaDataImpl yesNo("YesNo Type", entries);
    EXPECT_EQ(yesNo.getValueCount(), 3u);
    EXPECT_EQ(yesNo.indexOfValue(1), 0u);
    EXPECT_EQ(yesNo.indexOfValue(7), EnumMetaData::kNoIndex);
    EXPECT_EQ(yesNo.getValueName(EnumMetaData::kNoIndex), "ParseError");
    EXPECT_EQ(yesNo.getValue(EnumMetaData::kNoIndex), 0);
    EnumDataImpl value(&yesNo);
    EXPECT_EQ(value.toString(), "No") << "a fresh value is 0";
    value.setValue(1);
    EXPECT_EQ(value.toString(), "Yes");
    value.setValue(2);
    EXPECT_EQ(value.toString(), "ParseError");
    // The leading null makes this list empty, so the entry behind it is not reached and stays the
    // test's to delete.
    EnumEntry* none[] = {nullptr, new EnumEntry("never", 1)};
    EnumMetaDataImpl empty("Empty", none);
    EXPECT_EQ(empty.getValueCount(), 0u);
    EXPECT_EQ(empty.indexOfValue(1), EnumMetaData::kNoIndex);
    delete none[1];  // after the null: not taken over
    Fixture f;
    EXPECT_EQ(f.text.getName(), "string");
    EXPECT_EQ(f.time.getName(), "timeStamp");
    EXPECT_EQ(f.dword.getMaximum(), -1);
}

TEST(MetaDataTest, StructPropertiesInNameOrderReplacedByNameAndProxiesLeaveTheSharedOneAlone)
{
    Fixture f;
    PropertyMetaDataImpl shared(&f.byte, "Count", new IntMapper<unsigned char>(36));
    {
        StructMetaDataImpl header("Header");
        for (const char* name : {"Severity", "InitialUpdate", "LastUpdate"})
            header.addProperty(new PropertyMetaDataImpl(&f.byte, name, new IntMapper<unsigned char>(0)));
        // shared is a local variable, while header deletes the properties it is given. Passing it
        // in directly would end in deleting a stack object.
        header.addProperty(new DeletableProxy(&shared));
        std::vector<std::string> names;
        for (PropertyMetaData* p : Drain(header.getProperties()))
            names.push_back(p->getName());
        // Added as Severity, InitialUpdate, LastUpdate, Count, but listed alphabetically. The
        // proxy answers with the name of the property behind it.
        EXPECT_EQ(names, (std::vector<std::string>{"Count", "InitialUpdate", "LastUpdate", "Severity"}));
        EXPECT_EQ(header.getProperty("count"), nullptr) << "names are case-sensitive";
        EXPECT_EQ(header.getPropertyCount(), 4u);
        header.addProperty(new PropertyMetaDataImpl(&f.word, "Severity", new IntMapper<unsigned short>(1)));
        EXPECT_EQ(header.getPropertyCount(), 4u);
        EXPECT_EQ(header.getProperty("Severity")->getMetaData(), &f.word) << "the later one stays";
    }
    EXPECT_EQ(shared.getName(), "Count") << "the struct deleted only its proxy";
    EXPECT_NE(shared.getMapper(), nullptr);
}

TEST(DataTest, FreshValuesAndTheirTexts)
{
    Fixture f;
    IntegerDataImpl integer(&f.dword);
    StringDataImpl text(&f.text);
    TimeStampDataImpl time(&f.time);
    EXPECT_EQ(integer.toString(), "0");
    EXPECT_EQ(text.toString(), "");
    // The order is month/day/year hour:minute. Day, year and minute are padded to two digits,
    // month and hour are not, and a newline ends the text.
    EXPECT_EQ(time.toString(), "0/00/00 0:00\n");
    integer.setValue(-1);
    EXPECT_EQ(integer.toString(), "-1");
    integer.setValue(255);
    EXPECT_EQ(integer.toString(), "255");
    time.setYear(2008);
    time.setMonth(3);
    time.setDay(7);
    time.setHour(14);
    time.setMinute(5);
    EXPECT_EQ(time.toString(), "3/07/2008 14:05\n");
}

// A record type of every kind of field, nested struct included.
struct RecordFixture : Fixture {
    // The base's descriptions, inner and outer all exist before this body runs, so their addresses
    // can be handed out here. B takes byte 0, W bytes 1 to 2, D 3 to 6, T 7 to 12, S starts at 13
    // and N at 40; the offsets in inner count from the start of N.
    RecordFixture()
    {
        inner.addProperty(new PropertyMetaDataImpl(&byte, "Module", new IntMapper<unsigned char>(0)));
        inner.addProperty(new PropertyMetaDataImpl(&byte, "Slot", new IntMapper<unsigned char>(1)));
        outer.addProperty(new PropertyMetaDataImpl(&byte, "B", new IntMapper<unsigned char>(0)));
        outer.addProperty(new PropertyMetaDataImpl(&word, "W", new IntMapper<unsigned short>(1)));
        outer.addProperty(new PropertyMetaDataImpl(&dword, "D", new IntMapper<unsigned int>(3)));
        outer.addProperty(new PropertyMetaDataImpl(&time, "T", new TimeStampMapper(7)));
        outer.addProperty(new PropertyMetaDataImpl(&text, "S", new StringMapper(13)));
        outer.addProperty(new PropertyMetaDataImpl(&inner, "N", new StructMapper(40)));
    }
    StructMetaDataImpl inner{"Memory Single Entry"};
    StructMetaDataImpl outer{"Record"};
};

// Finds a property by name and casts its value to T. The name must exist, since getProperty()
// returns null for an unknown one and the result is dereferenced at once. A value of another kind
// ends in std::bad_cast.
template <typename T>
T& Field(const StructData& data, const std::string& name)
{
    return dynamic_cast<T&>(*data.getProperty(name)->getData());
}

TEST(DataTest, FillDefaultsGivesEveryPropertyOneValueAndNestsStructs)
{
    RecordFixture f;
    StructDataImpl value(&f.outer);
    value.fillDefaults(&f.outer);
    EXPECT_EQ(Drain(value.getProperties()).size(), 6u);
    auto& nested = Field<StructData>(value, "N");
    EXPECT_EQ(Drain(nested.getProperties()).size(), 2u);
    EXPECT_EQ(Field<IntegerData>(nested, "Slot").getValue(), 0);
    EXPECT_EQ(value.getProperty("Missing"), nullptr);
    EXPECT_EQ(value.toString(), "");
    // Values come out in the order of their descriptions' addresses.
    std::vector<PropertyData*> order = Drain(value.getProperties());
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1]->getPropertyMetaData(), order[i]->getPropertyMetaData());
}

TEST(MapperTest, ARecordLoadsAndStoresEveryKindOfField)
{
    RecordFixture f;
    // 0x2a is 42, 34 12 is 0x1234 = 4660, and four 0xff bytes are -1. The year is split into 20
    // and 8, read as 20 * 100 + 8 = 2008, followed by month, day, hour and minute, then the text
    // with its NUL.
    std::vector<uint8_t> record = {0x2a, 0x34, 0x12, 0xff, 0xff, 0xff, 0xff, 20, 8, 3, 7, 14, 5, 'a', 'b', 'c', 0};
    record.resize(48, 0);
    record[40] = 9;
    record[41] = 4;
    StructDataImpl value(&f.outer);
    value.fillDefaults(&f.outer);
    StructMapper(0).load(record, &value, 0);
    EXPECT_EQ(Field<IntegerData>(value, "B").getValue(), 42);
    EXPECT_EQ(Field<IntegerData>(value, "W").getValue(), 4660);
    EXPECT_EQ(Field<IntegerData>(value, "D").getValue(), -1) << "a 32-bit field loads signed";
    EXPECT_EQ(Field<IntegerData>(value, "D").toString(), "-1");
    EXPECT_EQ(Field<TimeStampData>(value, "T").toString(), "3/07/2008 14:05\n");
    EXPECT_EQ(Field<StringData>(value, "S").toString(), "abc");
    EXPECT_EQ(Field<IntegerData>(Field<StructData>(value, "N"), "Slot").getValue(), 4) << "offset 40 + 1";
    // The round trip can match in full because the bytes that no property covers are zero in
    // record too.
    std::vector<uint8_t> back(48, 0);
    StructMapper(0).store(back, &value, 0);
    EXPECT_EQ(back, record);
    // 300 is 0x12c, so one byte keeps 0x2c = 44; 65536 is 0x10000, whose low 16 bits are 0. back
    // still holds 0x34 0x12 from the first store, so the zeros prove that W was written.
    Field<IntegerData>(value, "B").setValue(300);
    Field<IntegerData>(value, "W").setValue(65536);
    StructMapper(0).store(back, &value, 0);
    EXPECT_EQ(back[0], 44) << "the low 8 bits";
    EXPECT_EQ(back[1], 0);
    EXPECT_EQ(back[2], 0);
}

TEST(MapperTest, ACountOf256Or300ShowsItsLowByte)
{
    Fixture f;
    IntMapper<unsigned char> count(36);
    IntegerDataImpl value(&f.byte);
    for (auto [stored, shown] : {std::pair<uint32_t, int>{256, 0}, {300, 44}, {255, 255}}) {
        std::array<uint8_t, 40> entry{};
        // Four bytes are stored, but the mapper reads just the lowest, at offset 36: 300 is 2c 01
        // 00 00 and shows as 44.
        StoreLittleEndian<uint32_t>(entry.data() + 36, stored);
        count.load(entry, &value, 0);
        EXPECT_EQ(value.getValue(), shown);
    }
}

TEST(MapperTest, FieldsAtTheEndOfAShortRecordStayInsideIt)
{
    Fixture f;
    IntegerDataImpl integer(&f.dword);
    StringDataImpl text(&f.text);
    TimeStampDataImpl time(&f.time);
    struct Case {
        const char* name;
        std::unique_ptr<Mapper> mapper;
        // Points to one of the locals above. Several cases reuse the same value, so a load must
        // replace what the case before left, as when the second case turns 121 into 0.
        Data* value;
        std::vector<uint8_t> loadsFrom;  // a 6-byte record
        std::string loaded;              // the value's text after the load
        std::vector<uint8_t> stored;     // the record after storing that value into zeros
    };
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 'x', 'y'};
    // Bytes past the end load as zero and are dropped on store. The word at 5 sees just 'y' = 121.
    // The text at 4 loads "xy" but stores "x", since the last byte goes to the NUL. The time stamp
    // at 2 gets year 3 * 100 + 4 = 304, month 'x' = 120 and day 'y' = 121.
    Case cases[] = {
        {"word across the end",
         std::make_unique<IntMapper<unsigned short>>(5),
         &integer,
         bytes,
         "121",
         {0, 0, 0, 0, 0, 121}},
        {"dword past the end", std::make_unique<IntMapper<unsigned int>>(6), &integer, bytes, "0", {0, 0, 0, 0, 0, 0}},
        {"text without its NUL", std::make_unique<StringMapper>(4), &text, bytes, "xy", {0, 0, 0, 0, 'x', 0}},
        {"text beyond the end", std::make_unique<StringMapper>(9), &text, bytes, "", {0, 0, 0, 0, 0, 0}},
        {"time stamp cut",
         std::make_unique<TimeStampMapper>(2),
         &time,
         bytes,
         "120/121/304 0:00\n",
         {0, 0, 3, 4, 'x', 'y'}},
    };
    for (Case& c : cases) {
        c.mapper->load(c.loadsFrom, c.value, 0);
        EXPECT_EQ(c.value->toString(), c.loaded) << c.name;
        std::vector<uint8_t> record(6, 0);
        c.mapper->store(record, c.value, 0);
        EXPECT_EQ(record, c.stored) << c.name;
    }
    std::vector<uint8_t> large(4, 0xee);
    text.setValue("abcdef");
    // From offset 1 there is room for three bytes, two characters and the NUL. Byte 0 keeps its
    // 0xee.
    StringMapper(1).store(large, &text, 0);
    EXPECT_EQ(large, (std::vector<uint8_t>{0xee, 'a', 'b', 0})) << "cut to the room, NUL last";
}

TEST(MapperTest, AValueOfTheWrongKindThrowsItsTextBeforeTouchingAnything)
{
    Fixture f;
    IntegerDataImpl integer(&f.byte);
    StringDataImpl text(&f.text);
    std::vector<uint8_t> record(8, 0x11);
    struct Case {
        std::unique_ptr<Mapper> mapper;
        Data* value;
        const char* error;
    };
    StructMetaDataImpl type("T");
    // The last case passes a null value, which is reported with the same text as a value of the
    // wrong kind.
    Case cases[] = {
        {std::make_unique<IntMapper<unsigned char>>(0), &text, "Data not an IntegerProperty"},
        {std::make_unique<StringMapper>(0), &integer, "Data not a StringData"},
        {std::make_unique<TimeStampMapper>(0), &integer, "Data not a TimeStampData"},
        {std::make_unique<StructMapper>(0), &integer, "Data not a StructData"},
        {std::make_unique<IntMapper<unsigned int>>(0), nullptr, "Data not an IntegerProperty"},
    };
    for (Case& c : cases) {
        for (bool store : {false, true}) {
            try {
                if (store)
                    c.mapper->store(record, c.value, 0);
                else
                    c.mapper->load(record, c.value, 0);
                ADD_FAILURE() << c.error;
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
        }
    }
    EXPECT_EQ(record, std::vector<uint8_t>(8, 0x11));
    EXPECT_EQ(integer.getValue(), 0);
    // A property whose type has no known kind gets no value: loading it fails there.
    IntegerMetaDataImpl* none = nullptr;
    type.addProperty(new PropertyMetaDataImpl(none, "Odd", new IntMapper<unsigned char>(0)));
    StructDataImpl value(&type);
    // This call stands outside EXPECT_THROW, so it has to accept the null type; the exception must
    // come from the load.
    value.fillDefaults(&type);
    EXPECT_THROW(StructMapper(0).load(record, &value, 0), std::runtime_error);
}

}  // namespace
