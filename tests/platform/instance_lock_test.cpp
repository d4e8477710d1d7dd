/*
 * Checks that InstanceLock::Acquire grants one holder per folder, keyed on the folder itself
 * rather than the path text. Resetting the holding optional frees the folder again. Acquire
 * reports Error, with the path in the message, when no lock file can be made there.
 */
#include "platform/instance_lock.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace gw::platform {
namespace {

using Outcome = InstanceLock::Outcome;

TEST(InstanceLock, OneHolderPerFolderUnderAnySpelling) {
    gwtest::TempFolder folder;
    const auto link = folder.path() / "link";
    std::filesystem::create_directory_symlink(folder.path(), link);
    std::string error;
    std::optional<InstanceLock> first;
    ASSERT_EQ(InstanceLock::Acquire(folder.path(), first, error), Outcome::Acquired) << error;

    for (const std::string& spelling :
         {folder.path().string(), folder.path().string() + "/./", folder.path().string() + "//", link.string()}) {
        std::optional<InstanceLock> second;
        // Each spelling names the locked folder, the symbolic link included, so each is refused
        // and the optional stays empty.
        EXPECT_EQ(InstanceLock::Acquire(spelling, second, error), Outcome::Held) << spelling;
        EXPECT_FALSE(second.has_value());
    }
    gwtest::TempFolder other;
    std::optional<InstanceLock> beside;
    EXPECT_EQ(InstanceLock::Acquire(other.path(), beside, error), Outcome::Acquired);

    // Destroying the lock frees the folder, so acquiring it again through the link succeeds.
    first.reset();
    std::optional<InstanceLock> after;
    EXPECT_EQ(InstanceLock::Acquire(link, after, error), Outcome::Acquired);
}

TEST(InstanceLock, AFolderThatCannotHoldTheLockFileIsAnError) {
    gwtest::TempFolder folder;
    std::string error;
    std::optional<InstanceLock> lock;
    EXPECT_EQ(InstanceLock::Acquire(folder.path() / "missing", lock, error), Outcome::Error);
    EXPECT_NE(error.find("missing"), std::string::npos);
}

}  // namespace
}  // namespace gw::platform
