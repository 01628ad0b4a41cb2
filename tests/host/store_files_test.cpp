// The store and its files on temporary folders: what a start does
// to real SQLite files, and what it reports when the file system refuses.
#include "store_files.hpp"

#include <gtest/gtest.h>

#include <glib.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace zv::store;

namespace {

// The bytes come out in the machine's own byte order without a byte order mark. GLib allocates the
// buffer, so it is freed here once its content is copied into the string.
std::string utf16(const std::string& s) {
    glong n = 0;
    gunichar2* u = g_utf8_to_utf16(s.c_str(), -1, nullptr, &n, nullptr);
    std::string out(reinterpret_cast<const char*>(u), std::size_t(n) * 2);
    g_free(u);
    return out;
}

// A store as the engine writes it: one table, values in UTF-16, a
// write-ahead log (backups are single files in rollback mode).
void make_store(const fs::path& path, const std::map<std::string, std::string>& items,
                const std::vector<std::string>& removed = {}) {
    // May be called again on an existing store: the table is then kept and a repeated key gets its
    // new value, which is how a test changes doc from "today" to "evening". Keys in removed have
    // to be in items as well, so that their rows are really written before they are deleted.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The name of the parent folder alone picks the journal mode, so a test makes a backup simply
    // by passing a path from b().
    bool backup = path.parent_path().filename() == "backups";
    sqlite3_exec(db, backup ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT "
                     "REPLACE, value BLOB NOT NULL ON CONFLICT FAIL)", nullptr, nullptr, nullptr);
    auto put = [&](const std::string& k, const std::string& v) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES (?, ?)", -1, &st, nullptr);
        std::string blob = utf16(v);
        sqlite3_bind_text(st, 1, k.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 2, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    };
    for (const auto& [k, v] : items) put(k, v);
    for (const auto& k : removed) {
        std::string sql = "DELETE FROM ItemTable WHERE key = '" + k + "'";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Overwrites the first 60 bytes, where SQLite keeps its file header, so the file no longer passes
// as a database. Opening for both reading and writing keeps the rest of the file and its length,
// but needs the file to exist already.
void damage(const fs::path& path) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.write("this is no database, just some text of no use to anyone at all", 60);
}

// A larger number means an older file: 300 is older than 200. Tests set the times themselves
// because files made in quick succession are too close together to give a dependable order.
void set_mtime(const fs::path& path, int seconds_ago) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
}

class StoreFiles : public ::testing::Test {
protected:
    fs::path root, store, backups;
    // The backups folder is named here but not made, so that tests can also see what happens
    // without it. Those that need it create it first.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zv-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        fs::create_directories(root / "localstorage");
        store = root / "localstorage" / "store.localstorage";
        backups = root / "backups";
    }
    void TearDown() override { fs::remove_all(root); }
    std::string b(const std::string& name) const { return (backups / name).string(); }
};

}  // namespace

// Restoring goes through the backups from the newest file time to the oldest and passes over those
// that are damaged. The copy of the last start keeps its fresh time and is tried first, fails, and
// the copy of the 20th (200 seconds old) wins over that of the 19th (300 seconds).
TEST_F(StoreFiles, ADamagedNewestBackupIsNeverRestored) {
    fs::create_directories(backups);
    make_store(b(daily_backup_name("2026-12-19")), {{"doc", "old"}});
    make_store(b(daily_backup_name("2026-12-20")), {{"doc", "good"}});
    make_store(b(std::string(kLastStartBackup)), {{"doc", "newest"}});
    damage(b(std::string(kLastStartBackup)));
    set_mtime(b(daily_backup_name("2026-12-19")), 300);
    set_mtime(b(daily_backup_name("2026-12-20")), 200);

    auto from = restore_newest(store.string(), backups.string());
    ASSERT_TRUE(from);
    EXPECT_EQ(from->name, daily_backup_name("2026-12-20"));
    auto check = check_store(store.string(), true);
    EXPECT_EQ(check.state, State::Good);
    EXPECT_EQ(check.items["doc"], "good");

    // With every backup damaged nothing is put in place.
    fs::remove(store);
    // The copy of the last start is still damaged from above, so with these two no good backup
    // remains. The store was removed first so that a file put there by mistake would show.
    damage(b(daily_backup_name("2026-12-19")));
    damage(b(daily_backup_name("2026-12-20")));
    EXPECT_FALSE(restore_newest(store.string(), backups.string()));
    EXPECT_FALSE(fs::exists(store));
}

TEST_F(StoreFiles, BackupsOfTheDayAndOfThisStartAndRotationKeepsTheLastGoodCopy) {
    make_store(store, {{"doc", "today"}});
    fs::create_directories(backups);
    // Ten older days, the seven newest of them damaged.
    for (int d = 1; d <= 10; ++d) {
        // Pads the day to two digits, as the backup names need: 3 gives 2026-12-03 and 10 gives
        // 2026-12-10.
        std::string day = "2026-12-" + std::string(d < 10 ? "0" : "") + std::to_string(d);
        make_store(b(daily_backup_name(day)), {{"doc", day}});
        if (d > 3) damage(b(daily_backup_name(day)));
    }
    std::ofstream(b("notes.txt")) << "not a backup";

    // The day's copy was made earlier and is damaged since: it stays as it is.
    EXPECT_EQ(take_backups(store.string(), backups.string(), "2026-12-10", 7), std::vector<std::string>{});
    // The damaged copy of the day doesn't stop the copy of this start from being made from the
    // store.
    EXPECT_EQ(check_store(b(std::string(kLastStartBackup)), true).items["doc"], "today");
    // The mode must be exactly 0600: the copy holds the user's data, so group and others get no
    // access.
    EXPECT_EQ(fs::status(b(std::string(kLastStartBackup))).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Seven days kept (04 to 10, all damaged) and the newest good older one (03).
    std::set<std::string> left;
    // The whole folder is compared, so a leftover temporary file would fail the test, and so would
    // the loss of notes.txt, which isn't a backup and must survive rotation.
    for (const auto& e : fs::directory_iterator(backups)) left.insert(e.path().filename().string());
    std::set<std::string> expected = {std::string(kLastStartBackup), "notes.txt"};
    // Days 3 to 10 are eight files, one more than the limit of seven, because the extra one is the
    // newest good copy. Days 1 and 2 are good as well but older, so they go.
    for (int d = 3; d <= 10; ++d)
        expected.insert(daily_backup_name("2026-12-" + std::string(d < 10 ? "0" : "") + std::to_string(d)));
    EXPECT_EQ(left, expected);

    // The first start of a new day keeps its copy; a later start that day
    // replaces only the copy of the start.
    EXPECT_TRUE(take_backups(store.string(), backups.string(), "2026-12-11", 7).empty());
    make_store(store, {{"doc", "evening"}});
    EXPECT_TRUE(take_backups(store.string(), backups.string(), "2026-12-11", 7).empty());
    EXPECT_EQ(check_store(b(std::string(kLastStartBackup)), true).items["doc"], "evening");
    // The second start on the 11th found the day's copy already there and left it, so it still
    // holds the value from the first start.
    EXPECT_EQ(check_store(b(daily_backup_name("2026-12-11")), true).items["doc"], "today");
}

// Each step that fails adds its own message and the next step is still tried, unless the folder
// itself can't be had.
TEST_F(StoreFiles, EveryStepTheFileSystemRefusesIsReported) {
    make_store(store, {{"doc", "v"}});
    fs::create_directories(backups);
    // A name taken by a dangling link: the day's copy cannot be linked there.
    fs::create_symlink(root / "nowhere", backups / daily_backup_name("2026-12-21"));
    // A folder in the place of the copy of this start: the rename fails.
    fs::create_directories(backups / std::string(kLastStartBackup) / "x");
    auto problems = take_backups(store.string(), backups.string(), "2026-12-21", 7);
    // The order is part of the check: the copy of the day is reported before the copy of this
    // start.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("copy of the day"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("copy of this start"), std::string::npos) << problems[1];
    // The copy of this start is written under a .new name and then renamed. When the rename fails,
    // the temporary file must be removed, not left among the backups.
    EXPECT_FALSE(fs::exists(backups / (std::string(kLastStartBackup) + ".new")));

    // A file where the folder should be: nothing can be made, and it says so.
    fs::remove_all(backups);
    std::ofstream(backups.string()) << "a file";
    problems = take_backups(store.string(), backups.string(), "2026-12-21", 7);
    // Without a folder neither copy can be made, so one message naming the folder replaces the two
    // separate ones.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(backups.string()), std::string::npos) << problems[0];
    // Moving aside fails for the same reason. The error is returned and the store stays in place,
    // so a failed move loses no data.
    auto moved = move_aside(store.string(), backups.string(), "20261221-080000");
    EXPECT_FALSE(moved.error.empty());
    EXPECT_TRUE(fs::exists(store)) << "left where it was";
}

TEST_F(StoreFiles, ADamagedStoreIsMovedAsideUnderANameOfItsOwn) {
    // Both rounds use the same time stamp. The second must not overwrite the file from the first,
    // so its name gets "-2" at the end.
    for (int i = 0; i < 2; ++i) {
        make_store(store, {{"doc", std::to_string(i)}});
        damage(store);
        // Read before the move, to show that the damaged file is kept byte for byte.
        std::string bytes = read_bytes(store);
        auto moved = move_aside(store.string(), backups.string(), "20261221-080000");
        ASSERT_TRUE(moved.error.empty()) << moved.error;
        EXPECT_FALSE(fs::exists(store));
        EXPECT_EQ(read_bytes(moved.path), bytes);
        EXPECT_EQ(moved.path.ends_with(i == 0 ? "080000" : "080000-2"), true) << moved.path;
    }
}

// The copy before an import is taken from the open store while it runs:
// it holds every write the store has answered, and the store goes on.
TEST_F(StoreFiles, AnOnlineCopyOfTheOpenStoreHoldsEveryAnsweredWrite) {
    ItemStore live;
    std::string path = (root / "budget.sqlite").string();
    ASSERT_EQ(live.open(path), std::nullopt);
    ASSERT_EQ(live.put("doc", "first"), std::nullopt);
    ASSERT_EQ(live.put("doc", "newer čž"), std::nullopt);
    ASSERT_EQ(live.put("gone", "x"), std::nullopt);
    ASSERT_EQ(live.remove("gone"), std::nullopt);
    fs::create_directories(backups);
    std::string to = b("localstorage-before-import-2026-12-21-083000.sqlite");
    ASSERT_EQ(copy_store(live.path(), to), std::nullopt);
    auto copy = check_store(to, true);
    ASSERT_EQ(copy.state, State::Good);
    EXPECT_EQ(copy.items, (std::map<std::string, std::string>{{"doc", "newer čž"}}));
    EXPECT_FALSE(fs::exists(to + "-wal"));
    EXPECT_EQ(live.put("doc", "after"), std::nullopt) << "the store goes on";
}

// What came of a restore stays in the data folder until it is forgotten; a
// file that is not a notice is none.
TEST_F(StoreFiles, ARestoreNoticeIsKeptUntilForgotten) {
    std::string dir = root.string();
    EXPECT_EQ(kept_notice(dir), std::nullopt);
    Notice n{"userRestored", "/d/backups/localstorage-before-restore-2026-12-21-083000.sqlite",
             "localstorage-last-start.sqlite", "2026-12-21 08:30", ""};
    ASSERT_TRUE(keep_notice(dir, n));
    auto back = kept_notice(dir);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, n.kind);
    EXPECT_EQ(back->damaged, n.damaged);
    EXPECT_EQ(back->backup, n.backup);
    EXPECT_EQ(back->taken, n.taken);
    forget_notice(dir);
    EXPECT_EQ(kept_notice(dir), std::nullopt);
    std::ofstream(root / "restore-notice") << "something else\n\n\n\n";
    EXPECT_EQ(kept_notice(dir), std::nullopt);
    std::ofstream(root / "restore-notice") << "userRestored\ncut";
    EXPECT_EQ(kept_notice(dir), std::nullopt);
}

TEST_F(StoreFiles, ACopyHoldsNoneOfTheStoresFreePages) {
    const std::string secret = "my-old-password-4711";
    std::map<std::string, std::string> items = {{"profiles", "[{\"pwd\":\"" + secret + "\"}]"}};
    for (int i = 0; i < 50; ++i) items["filler" + std::to_string(i)] = std::string(3000, 'a' + i % 26);
    // The profiles row is written and then deleted, so the store once held the secret although no
    // row has it now. The 50 fillers are what remains.
    make_store(store, items, {"profiles"});
    // A returned text is the error and an empty result means success. copy_store doesn't make the
    // target folder itself, so the call is repeated once the folder exists.
    auto refused = copy_store(store.string(), b("copy.sqlite"));  // no backups folder yet
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("cannot make"), std::string::npos) << *refused;
    fs::create_directories(backups);
    ASSERT_FALSE(copy_store(store.string(), b("copy.sqlite")));
    std::string bytes = read_bytes(b("copy.sqlite"));
    // Looks for the secret as UTF-16, the form make_store writes, and on the next line as plain
    // bytes.
    EXPECT_EQ(bytes.find(utf16(secret)), std::string::npos);
    EXPECT_EQ(bytes.find(secret), std::string::npos);
    EXPECT_EQ(check_store(b("copy.sqlite"), true).items.size(), 50u);
}

TEST_F(StoreFiles, APartThatCannotBeWrittenIsNamed) {
    make_store(store, {{"doc", "v"}});
    EXPECT_FALSE(unwritable_part((root / "localstorage").string(), store.string()));
    // File modes don't hold root back, so the checks below would find everything writable.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes whatever the modes say (the end-to-end tests mount)";
    // The store file itself stays writable. The log alone is enough to be reported, since SQLite
    // has to write there too.
    fs::permissions(store.string() + "-wal", fs::perms::owner_read);
    auto part = unwritable_part((root / "localstorage").string(), store.string());
    ASSERT_TRUE(part);
    EXPECT_EQ(part->path, store.string() + "-wal");
    fs::permissions(root / "localstorage", fs::perms::owner_read | fs::perms::owner_exec);
    // The log is still read-only at this point, yet the folder is the part named, so the folder
    // comes first when several parts can't be written.
    EXPECT_EQ(unwritable_part((root / "localstorage").string(), store.string())->path,
              (root / "localstorage").string());
    // Write permission has to come back before TearDown, which can't delete the files in a folder
    // it may not write to.
    fs::permissions(root / "localstorage", fs::perms::owner_all);
}

// --- our store ---------------------------------------------------------------------

namespace {

std::uint64_t size_of(const fs::path& p) { return fs::exists(p) ? fs::file_size(p) : 0; }

// Whether the file holds `needle` anywhere in its bytes.
bool holds(const fs::path& path, const std::string& needle) {
    return read_bytes(path).find(needle) != std::string::npos;
}

}  // namespace

TEST_F(StoreFiles, TheStoreKeepsEveryTextByteForByteAndItsLogStaysSmall) {
    const std::string file = (root / "budget.sqlite").string();
    const std::map<std::string, std::string> texts = {
        {"bgt4_Jana \"J\" <b>_2026", std::string("řádek\n😀\0nul", 16)},
        {"empty", ""},
        {"ps_Jana", "{\"lang\":\"cs\"}"},
    };
    {
        ItemStore s;
        ASSERT_FALSE(s.open(file));
        for (const auto& [k, v] : texts) ASSERT_FALSE(s.put(k, v));
        ASSERT_FALSE(s.put("gone", "x"));
        ASSERT_FALSE(s.remove("gone"));
    }
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    ItemStore s;
    ASSERT_FALSE(s.open(file));
    std::map<std::string, std::string> back;
    ASSERT_FALSE(s.read_all(back));
    EXPECT_EQ(back, texts);

    // A long session on a large value: 300 edits of 1.7 MB. The log is
    // folded back as it goes and the store holds what it holds, not its past.
    std::string year(1700000, 'x');
    std::uint64_t widest_log = 0;
    for (int i = 0; i < 300; ++i) {
        year[std::size_t(i) * 5000] = 'y';
        ASSERT_FALSE(s.put("bgt4_large_2026", year));
        widest_log = std::max(widest_log, size_of(file + "-wal"));
    }
    EXPECT_LT(widest_log, std::uint64_t(kLogLimitBytes) + 2 * year.size()) << "the log is bounded";
    EXPECT_LT(size_of(file), 2 * year.size()) << "the store is under twice its data";
    s.close();
    EXPECT_EQ(size_of(file + "-wal"), 0u);
}

TEST_F(StoreFiles, AReplacedValueLeavesTheStoreFile) {
    const std::string file = (root / "budget.sqlite").string();
    const std::string secret = "Stare-Heslo-4711-" + std::string(3000, 's');
    ItemStore s;
    ASSERT_FALSE(s.open(file));
    ASSERT_FALSE(s.put("profiles", "[{\"pwd\":\"" + secret + "\"}]"));
    ASSERT_FALSE(s.put("doc", std::string(20000, 'd')));
    ASSERT_FALSE(s.put("profiles", "[{\"pwdHash\":\"pbkdf2\"}]"));
    s.close();
    EXPECT_FALSE(holds(file, "Stare-Heslo-4711"));
    EXPECT_FALSE(holds(file + "-wal", "Stare-Heslo-4711"));
}

// --- the move from the engine's store ---------------------------------------------------

namespace {

// Every kind of record an older version left in the engine's store.
const std::map<std::string, std::string> kEngineItems = {
    {"profiles", "[{\"name\":\"Jiří 😀\",\"pwd\":\"\"},{\"name\":\"a_2026\"}]"},
    {"activeProfile", "Jiří 😀"},
    {"bgt4_Jiří 😀_2026", "{\"year\":2026}"},
    {"bgt4_2024", "{\"year\":2024,\"legacy\":true}"},   // from before profiles
    {"bgt4_a_2026_2027", "{\"year\":2027}"},
    {"ps_Jiří 😀", "{\"lang\":\"en\"}"},
    {"globalSettings", "{}"},
    {"bgt4_compact_2025", "zc1:q1aqTE0sUrIyMjAy0VEqSc0uLUlVsoquVspLzAUylA7POtKbWqLwYf6MBqXa2FoA"},
    {"bgt4_damaged_2025", "zc1:this is no deflate stream"},
};

std::map<std::string, std::string> expected_after_move() {
    auto out = kEngineItems;
    out["bgt4_compact_2025"] = "{\"year\":2024,\"tekute\":[{\"name\":\"Účet 😀\"}]}";
    return out;  // the damaged value moves as it is, and reads as unreadable as before
}

}  // namespace

TEST_F(StoreFiles, EveryRecordOfTheEnginesStoreMovesInEvenWhenAStartIsKilledOnTheWay) {
    const std::string ours = (root / "budget.sqlite").string();
    // Killed after each step: the copy kept (1), the items written (2); the
    // next start then moves everything again. 3 is a whole move.
    for (int killed_after : {1, 2, 3}) {
        SCOPED_TRACE(killed_after);
        fs::remove_all(backups);
        fs::remove(ours);
        fs::remove(store);
        for (const char* x : {"-wal", "-shm"}) fs::remove(store.string() + x);
        make_store(store, kEngineItems);
        if (killed_after >= 1) {
            fs::create_directories(backups);
            ASSERT_FALSE(copy_store(store.string(), b("localstorage-before-move-2026-01-01-000000.sqlite")));
        }
        if (killed_after >= 2) {
            ItemStore s;
            ASSERT_FALSE(s.open(ours));
            ASSERT_FALSE(s.put_all(check_store(store.string(), true).items));
        }
        auto moved = move_from_engine(store.string(), ours, backups.string(), "2026-01-02-000000");
        ASSERT_FALSE(moved.error) << *moved.error;
        EXPECT_EQ(moved.moved, kEngineItems.size());
        auto now = check_store(ours, true);
        EXPECT_FALSE(now.engine_layout);
        EXPECT_EQ(now.items, expected_after_move());
        // The engine's store is empty, its copy kept as it was.
        EXPECT_TRUE(check_store(store.string(), true).items.empty());
        auto copy = check_store(b("localstorage-before-move-2026-01-02-000000.sqlite"), true);
        EXPECT_EQ(copy.state, State::Good);
        EXPECT_TRUE(copy.engine_layout);
        EXPECT_EQ(copy.items, expected_after_move());
        // A start after a whole move has nothing to move.
        auto again = move_from_engine(store.string(), ours, backups.string(), "2026-01-03-000000");
        EXPECT_FALSE(again.error);
        EXPECT_EQ(again.moved, 0u);
    }
}

TEST_F(StoreFiles, AMoveThatCannotKeepACopyFirstLeavesTheEnginesStoreAlone) {
    make_store(store, kEngineItems);
    fs::create_directories(root);
    std::ofstream(backups) << "a file where the folder should be";
    auto moved = move_from_engine(store.string(), (root / "budget.sqlite").string(), backups.string(), "x");
    ASSERT_TRUE(moved.error);
    EXPECT_EQ(check_store(store.string(), true).items.size(), kEngineItems.size());
    EXPECT_FALSE(fs::exists(root / "budget.sqlite"));
}

// --- a restore while running ----------------------------------------------------------

namespace {

// A copy of a good store with one entry of its key index altered: it copies
// cleanly and its table reads, but SQLite's integrity check fails.
void break_index(const fs::path& path, const std::string& key) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE type = 'index' AND tbl_name = 'items'", -1, &st,
                       nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    int page = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr);
    sqlite3_step(st);
    int page_size = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::string bytes = read_bytes(path);
    std::size_t at = bytes.find(key, std::size_t(page - 1) * std::size_t(page_size));
    ASSERT_NE(at, std::string::npos);
    ASSERT_LT(at, std::size_t(page) * std::size_t(page_size)) << "the key is in the index's page";
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(at));
    f.put('Q');
}

}  // namespace

TEST_F(StoreFiles, ARestoreSwapsTheStoreWhileOpenAndNeverTakesACopyThatFailsTheCheck) {
    const std::string ours = (root / "budget.sqlite").string();
    fs::create_directories(backups);
    const std::map<std::string, std::string> then = {{"profiles", "[then]"}, {"doc", "the year then"}};
    ASSERT_FALSE(write_fresh_store(b("localstorage-2026-01-01.sqlite"), then, true));
    ASSERT_FALSE(write_fresh_store(b("localstorage-2026-01-02.sqlite"), then, true));
    break_index(b("localstorage-2026-01-02.sqlite"), "profiles");
    // It copies cleanly and its table reads: only the integrity check tells.
    ASSERT_FALSE(copy_store(b("localstorage-2026-01-02.sqlite"), (root / "probe.sqlite").string()));

    ItemStore live;
    ASSERT_FALSE(live.open(ours));
    ASSERT_FALSE(live.put("doc", "the year now"));
    auto refused = restore_backup(live, b("localstorage-2026-01-02.sqlite"), b("before-a.sqlite"));
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("integrity check"), std::string::npos) << *refused;
    EXPECT_FALSE(fs::exists(b("before-a.sqlite")));
    std::map<std::string, std::string> now;
    live.read_all(now);
    EXPECT_EQ(now, (std::map<std::string, std::string>{{"doc", "the year now"}}));

    ASSERT_FALSE(restore_backup(live, b("localstorage-2026-01-01.sqlite"), b("before-b.sqlite")));
    ASSERT_TRUE(live.is_open());
    now.clear();
    live.read_all(now);
    EXPECT_EQ(now, then);
    ASSERT_FALSE(live.put("doc", "after the restore"));
    EXPECT_EQ(check_store(b("before-b.sqlite"), true).items.at("doc"), "the year now");
}
