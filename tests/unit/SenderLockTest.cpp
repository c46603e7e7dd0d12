#include "app/SenderLock.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// A name of this test's own: the updater's lock may be held by a real run.
std::string testName()
{
    return "davirodir-sender-test-" + std::to_string(::getpid());
}

TEST(SenderLock, IsHeldOnceAndFreeAgainWhenItsHolderGoes)
{
    auto first = SenderLock::tryAcquire(testName());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SenderLock::tryAcquire(testName()), nullptr) << "taken twice";
    EXPECT_NE(SenderLock::tryAcquire(testName() + "-other"), nullptr) << "another name is another lock";
    first.reset();
    EXPECT_NE(SenderLock::tryAcquire(testName()), nullptr) << "not given back";
}
} // namespace
