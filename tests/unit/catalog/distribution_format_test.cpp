// How many disks the setup program asks for: the one rule the assembly stage, the unattended
// run's log check and mkdist's verify share.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "catalog/distribution_format.h"

namespace {

TEST(DistributionFormat, VolumesCopiedAreTheDiskCountBetweenOneAndMaxVolumes) {
    const std::pair<int64_t, int> cases[] = {
        {INT64_MIN, 1}, {-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {6, 4}, {INT64_MAX, 4},
    };
    for (const auto& [diskCount, copied] : cases) EXPECT_EQ(VolumesCopiedFor(diskCount), copied) << diskCount;
}

TEST(DistributionFormat, MaxVolumesIsTheFourthDisk) {
    EXPECT_EQ(MaxVolumes, 4);
    EXPECT_EQ(VolumeFileName(MaxVolumes), "Glyphwor.004");
}

}  // namespace
