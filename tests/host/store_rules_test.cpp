#include "store_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zv::store;

// --- backups ---------------------------------------------------------------------

TEST(Backups, DailyNamesRoundTripAndOtherNamesAreNotBackups) {
    EXPECT_EQ(backup_day(daily_backup_name("2026-12-21")), "2026-12-21");
    // A name has to match in full: a suffix after .sqlite, a month without its leading zero or
    // letters in the day rule it out. The copy of the last start has no day, so it isn't a daily
    // backup either.
    for (const char* name : {"localstorage-last-start.sqlite", "localstorage-2026-12-21.sqlite-wal",
                             "localstorage-2026-12-21.sqlite.tmp", "localstorage-2026-1-21.sqlite",
                             "localstorage-2026-12-xx.sqlite", "notes.txt", ""})
        EXPECT_FALSE(backup_day(name).has_value()) << name;
}

TEST(Backups, RotationKeepsTheNewestDaysWhateverTheOrder) {
    std::vector<DailyBackup> daily;
    for (const char* day : {"2026-12-03", "2026-12-10", "2026-11-30", "2026-12-09", "2026-12-01",
                            "2026-12-08", "2026-12-04", "2026-12-02", "2026-12-07"})
        daily.push_back({daily_backup_name(day), day, true});
    // Nine days with a limit of seven leave two to delete, the oldest by date. The result is
    // sorted before the comparison, so its order isn't part of the rule.
    auto gone = backups_to_delete(daily, 7);
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, (std::vector<std::string>{daily_backup_name("2026-11-30"),
                                              daily_backup_name("2026-12-01")}));
    daily.resize(7);
    EXPECT_TRUE(backups_to_delete(daily, 7).empty());
}

TEST(Backups, TheLastGoodCopyIsNeverRotatedAway) {
    // The seven newest days are all damaged: the newest good older one stays.
    std::vector<DailyBackup> daily;
    for (int d = 1; d <= 10; ++d) {
        std::string day = "2026-12-" + std::string(d < 10 ? "0" : "") + std::to_string(d);
        // Only days 1 and 2 are good. The limit keeps 04 to 10, all damaged, so 02 is spared as
        // the newest good copy while 01 and 03 go.
        daily.push_back({daily_backup_name(day), day, d <= 2});
    }
    auto gone = backups_to_delete(daily, 7);
    EXPECT_EQ(std::count(gone.begin(), gone.end(), daily_backup_name("2026-12-02")), 0);
    EXPECT_EQ(std::count(gone.begin(), gone.end(), daily_backup_name("2026-12-01")), 1);
    EXPECT_EQ(gone.size(), 2u);  // 01 and 03
}

TEST(Backups, RestoreTriesTheNewestFirstAndTheLastStartCopyOnATie) {
    // The number is the file's time and counts before the date in the name: the copy of the 18th
    // has 300 and comes first. At 200 two files tie, and the copy of the last start goes ahead of
    // the daily one.
    auto order = restore_order({{daily_backup_name("2026-12-19"), 100},
                                {daily_backup_name("2026-12-20"), 200},
                                {std::string(kLastStartBackup), 200},
                                {daily_backup_name("2026-12-18"), 300}});
    EXPECT_EQ(order, (std::vector<std::string>{daily_backup_name("2026-12-18"),
                                               std::string(kLastStartBackup),
                                               daily_backup_name("2026-12-20"),
                                               daily_backup_name("2026-12-19")}));
}

// --- free space ------------------------------------------------------------------

TEST(FreeSpace, AStartNeedsTheFloorAndTwiceTheStore) {
    EXPECT_EQ(required_free_space(0), kStartFloor);
    // 3u << 20 is 3 MiB, so the store adds 6 MiB to the floor.
    EXPECT_EQ(required_free_space(3u << 20), kStartFloor + (6u << 20));
    // For 100 bytes the limit lies exactly 400 above the floor: that much is enough and one byte
    // less is refused. The floor holds even for an empty write, as the third case shows.
    EXPECT_TRUE(room_for_write(kWriteFloor + 400, 100));
    EXPECT_FALSE(room_for_write(kWriteFloor + 399, 100));
    EXPECT_FALSE(room_for_write(0, 0));
    EXPECT_EQ(human_bytes(512), "512 B");
    EXPECT_EQ(human_bytes(3u << 20), "3.0 MiB");
}
