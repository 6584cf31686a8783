#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "interfaces/packedblock.h"

namespace {

using Word = PackedField<uint32_t, 4>;  // bytes 4 to 7

struct FieldCase {
    std::size_t size;
    bool fits;
};

void PrintTo(const FieldCase& c, std::ostream* out)
{
    *out << c.size << " bytes";
}

class RuntimeFieldTest : public ::testing::TestWithParam<FieldCase> {};

// A field is read and written only when it ends inside the buffer, and a refused store
// leaves every byte as it was.
TEST_P(RuntimeFieldTest, AFieldOutsideTheBufferIsNeitherReadNorWritten)
{
    const FieldCase c = GetParam();
    std::vector<uint8_t> bytes(c.size + 4, 0xEE);  // room past `size` to show an overrun
    EXPECT_EQ(FieldFits<Word>(c.size), c.fits);
    EXPECT_EQ(StoreField<Word>(bytes.data(), c.size, 0x11223344u), c.fits);
    std::vector<uint8_t> expected(c.size + 4, 0xEE);
    if (c.fits)
        expected[4] = 0x44, expected[5] = 0x33, expected[6] = 0x22, expected[7] = 0x11;
    EXPECT_EQ(bytes, expected);
    uint32_t value = 7;
    EXPECT_EQ(LoadField<Word>(bytes.data(), c.size, value), c.fits);
    EXPECT_EQ(value, c.fits ? 0x11223344u : 7u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RuntimeFieldTest,
                         ::testing::Values(FieldCase{0, false}, FieldCase{4, false}, FieldCase{7, false},
                                           FieldCase{8, true}, FieldCase{20, true}));

TEST(RuntimeField, ANullBufferIsRefused)
{
    uint32_t value = 7;
    EXPECT_FALSE(LoadField<Word>(nullptr, 64, value));
    EXPECT_FALSE(StoreField<Word>(nullptr, 64, 1));
    EXPECT_EQ(value, 7u);
}

}  // namespace
