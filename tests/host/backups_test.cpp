#include "backup_rules.hpp"

#include <gtest/gtest.h>

using namespace zv::backups;

TEST(BackupList, OnlyBackupsOfTheFolderAreOffered) {
    EXPECT_EQ(kind_of("localstorage-last-start.sqlite"), Kind::LastStart);
    EXPECT_EQ(kind_of("localstorage-2026-12-21.sqlite"), Kind::Daily);
    EXPECT_EQ(kind_of("localstorage-last-close.sqlite"), Kind::LastClose);
    EXPECT_EQ(kind_of(before_restore_name("2026-12-21-083000")), Kind::BeforeRestore);
    EXPECT_EQ(kind_of(before_move_name("2026-12-21-083000")), Kind::BeforeMove);
    EXPECT_EQ(kind_of(before_import_name("2026-12-21-083000")), Kind::BeforeImport);
    EXPECT_EQ(kind_name(Kind::BeforeImport), "beforeImport");
    for (const char* name : {"localstorage-2026-12-21.sqlite-wal", "localstorage-2026-12-21.sqlite.tmp",
                             "localstorage-last-start.sqlite.new",
                             "zorvanta_localhost_0.localstorage.damaged-20261221-083000",
                             "budget.sqlite.damaged-20261221-083000", "budget.sqlite.restoring",
                             "localstorage-before-restore-2026-12-21.sqlite",
                             "localstorage-before-import-2026-12-21.sqlite.part",
                             "localstorage-before-restore-2026-12-21-083000.sqlite.journal",
                             "../localstorage-2026-12-21.sqlite", "localstorage-2026-12-2x.sqlite", ""})
        EXPECT_FALSE(kind_of(name).has_value()) << name;
}

TEST(BackupList, NewestFirstAndTheListIsJson) {
    auto list = newest_first({{"localstorage-2026-12-20.sqlite", Kind::Daily, 10, 100},
                              {"localstorage-2026-12-21.sqlite", Kind::Daily, 20, 200},
                              {"localstorage-last-start.sqlite", Kind::LastStart, 30, 200}});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "localstorage-last-start.sqlite");
    EXPECT_EQ(list[1].name, "localstorage-2026-12-21.sqlite");
    EXPECT_EQ(list_json("/home/j \"q\"\\x", {list[2]}),
              R"({"folder":"/home/j \"q\"\\x","backups":[{"name":"localstorage-2026-12-20.sqlite","kind":"daily","size":10,"mtime":100}]})");
}

TEST(BackupList, CopiesBeforeRestoresAreKeptNewestFirst) {
    std::vector<std::string> names{"localstorage-2026-12-01.sqlite"};
    for (int i = 0; i < 7; ++i) names.push_back(before_restore_name("2026-12-0" + std::to_string(i + 1) + "-120000"));
    names.push_back(before_import_name("2026-11-01-120000"));
    auto gone = before_restore_to_delete(names, 5);
    EXPECT_TRUE(before_import_to_delete(names, 1).empty());
    EXPECT_EQ(gone, (std::vector<std::string>{before_restore_name("2026-12-02-120000"),
                                              before_restore_name("2026-12-01-120000")}));
}
