/*
 * Checks which repository GetDataRepository hands out: the process's own, or whatever a registered
 * provider returns at that moment. The provider is process-wide state, so the fixture removes it
 * after each test and resets the call counter before each one. The last test uses a local
 * repository and leaves the shared one alone.
 */
#include <gtest/gtest.h>

#include "common/hwaccess/datarepository.h"

namespace {

int providerCalls = 0;
DataRepository hostRepository;

DataRepository* HostProvider()
{
    ++providerCalls;
    return &hostRepository;
}

DataRepository* NullProvider()
{
    ++providerCalls;
    return nullptr;
}

// Every test leaves no provider behind.
class DataRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override { providerCalls = 0; }
    // Without this a provider left by one test would answer in the next, where the own repository
    // is expected.
    void TearDown() override { RegisterRepositoryProvider(nullptr); }
};

TEST_F(DataRepositoryTest, OwnRepositoryIsMadeOnceAndKept)
{
    DataRepository* first = GetDataRepository();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetDataRepository(), first);
    EXPECT_NE(first, &hostRepository);
}

TEST_F(DataRepositoryTest, ProviderIsAskedAtEveryAccess)
{
    DataRepository* own = GetDataRepository();
    EXPECT_EQ(RegisterRepositoryProvider(&HostProvider), &HostProvider);
    EXPECT_EQ(GetDataRepository(), &hostRepository);
    EXPECT_EQ(GetDataRepository(), &hostRepository);
    EXPECT_EQ(providerCalls, 2);

    RegisterRepositoryProvider(&NullProvider);  // replaces the first
    // A null from the provider is passed on as it is; the own repository does not step in while a
    // provider is registered.
    EXPECT_EQ(GetDataRepository(), nullptr);
    EXPECT_EQ(providerCalls, 3);

    EXPECT_EQ(RegisterRepositoryProvider(nullptr), nullptr);
    // The own repository outlives the time a provider was in charge: the same pointer comes back,
    // and the counter stays at 3.
    EXPECT_EQ(GetDataRepository(), own);
    EXPECT_EQ(providerCalls, 3);
}

TEST_F(DataRepositoryTest, GetSetErase)
{
    DataRepository repository;
    int a = 1;
    int b = 2;
    EXPECT_EQ(repository.Get("healthDriverFacade"), nullptr);
    repository.Set("healthDriverFacade", &a);
    // A second Set under the same key replaces the first pointer.
    repository.Set("healthDriverFacade", &b);
    EXPECT_EQ(repository.Get("healthDriverFacade"), &b);
    EXPECT_EQ(repository.Get("HealthDriverFacade"), nullptr);  // keys match exactly
    repository.Erase("absent");
    repository.Erase("healthDriverFacade");
    EXPECT_EQ(repository.Get("healthDriverFacade"), nullptr);
}

}  // namespace
