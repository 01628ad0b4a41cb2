// The store's files and the journal on temporary folders: what a start does
// to real SQLite files, and what it reports when the file system refuses.
#include "journal_file.hpp"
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
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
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

void damage(const fs::path& path) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.write("this is no database, just some text of no use to anyone at all", 60);
}

void set_mtime(const fs::path& path, int seconds_ago) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
}

class StoreFiles : public ::testing::Test {
protected:
    fs::path root, store, backups;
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
        std::string day = "2026-12-" + std::string(d < 10 ? "0" : "") + std::to_string(d);
        make_store(b(daily_backup_name(day)), {{"doc", day}});
        if (d > 3) damage(b(daily_backup_name(day)));
    }
    std::ofstream(b("notes.txt")) << "not a backup";

    // The day's copy was made earlier and is damaged since: it stays as it is.
    EXPECT_EQ(take_backups(store.string(), backups.string(), "2026-12-10", 7), std::vector<std::string>{});
    EXPECT_EQ(check_store(b(std::string(kLastStartBackup)), true).items["doc"], "today");
    EXPECT_EQ(fs::status(b(std::string(kLastStartBackup))).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Seven days kept (04 to 10, all damaged) and the newest good older one (03).
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(backups)) left.insert(e.path().filename().string());
    std::set<std::string> expected = {std::string(kLastStartBackup), "notes.txt"};
    for (int d = 3; d <= 10; ++d)
        expected.insert(daily_backup_name("2026-12-" + std::string(d < 10 ? "0" : "") + std::to_string(d)));
    EXPECT_EQ(left, expected);

    // The first start of a new day keeps its copy; a later start that day
    // replaces only the copy of the start.
    EXPECT_TRUE(take_backups(store.string(), backups.string(), "2026-12-11", 7).empty());
    make_store(store, {{"doc", "evening"}});
    EXPECT_TRUE(take_backups(store.string(), backups.string(), "2026-12-11", 7).empty());
    EXPECT_EQ(check_store(b(std::string(kLastStartBackup)), true).items["doc"], "evening");
    EXPECT_EQ(check_store(b(daily_backup_name("2026-12-11")), true).items["doc"], "today");
}

TEST_F(StoreFiles, EveryStepTheFileSystemRefusesIsReported) {
    make_store(store, {{"doc", "v"}});
    fs::create_directories(backups);
    // A name taken by a dangling link: the day's copy cannot be linked there.
    fs::create_symlink(root / "nowhere", backups / daily_backup_name("2026-12-21"));
    // A folder in the place of the copy of this start: the rename fails.
    fs::create_directories(backups / std::string(kLastStartBackup) / "x");
    auto problems = take_backups(store.string(), backups.string(), "2026-12-21", 7);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("copy of the day"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("copy of this start"), std::string::npos) << problems[1];
    EXPECT_FALSE(fs::exists(backups / (std::string(kLastStartBackup) + ".new")));

    // A file where the folder should be: nothing can be made, and it says so.
    fs::remove_all(backups);
    std::ofstream(backups.string()) << "a file";
    problems = take_backups(store.string(), backups.string(), "2026-12-21", 7);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(backups.string()), std::string::npos) << problems[0];
    auto moved = move_aside(store.string(), backups.string(), "20261221-080000");
    EXPECT_FALSE(moved.error.empty());
    EXPECT_TRUE(fs::exists(store)) << "left where it was";
}

TEST_F(StoreFiles, ADamagedStoreIsMovedAsideUnderANameOfItsOwn) {
    for (int i = 0; i < 2; ++i) {
        make_store(store, {{"doc", std::to_string(i)}});
        damage(store);
        std::string bytes = read_bytes(store);
        auto moved = move_aside(store.string(), backups.string(), "20261221-080000");
        ASSERT_TRUE(moved.error.empty()) << moved.error;
        EXPECT_FALSE(fs::exists(store));
        EXPECT_EQ(read_bytes(moved.path), bytes);
        EXPECT_EQ(moved.path.ends_with(i == 0 ? "080000" : "080000-2"), true) << moved.path;
    }
}

// The store lags the page by the engine's commit delay; the journal does not.
TEST_F(StoreFiles, ACopyTakenWhileRunningHoldsWhatOnlyTheJournalHasYet) {
    make_store(store, {{"doc", "committed"}, {"old", "x"}, {"kept", "k"}});
    fs::path journal = root / "storage-journal";
    {
        std::ofstream out(journal, std::ios::binary);
        out << encode_record({"doc", std::string("newer čž"), value_hash(std::string("committed"))})
            << encode_record({"old", std::nullopt, value_hash(std::string("x"))})
            << encode_record({"new", std::string("n"), value_hash(std::nullopt)});
    }
    fs::create_directories(backups);
    std::string to = b("localstorage-before-import-2026-12-21-083000.sqlite");
    ASSERT_EQ(copy_store_current(store.string(), journal.string(), to), std::nullopt);
    auto copy = check_store(to, true);
    ASSERT_EQ(copy.state, State::Good);
    EXPECT_EQ(copy.items, (std::map<std::string, std::string>{{"doc", "newer čž"}, {"kept", "k"}, {"new", "n"}}));
    EXPECT_EQ(check_store(store.string(), true).items.at("doc"), "committed");  // the store is left alone
    EXPECT_FALSE(fs::exists(to + ".part"));

    // Without a journal it is a plain copy.
    std::string plain = b("plain.sqlite");
    ASSERT_EQ(copy_store_current(store.string(), (root / "none").string(), plain), std::nullopt);
    EXPECT_EQ(check_store(plain, true).items.at("doc"), "committed");
}

TEST_F(StoreFiles, ACopyHoldsNoneOfTheStoresFreePages) {
    const std::string secret = "my-old-password-4711";
    std::map<std::string, std::string> items = {{"profiles", "[{\"pwd\":\"" + secret + "\"}]"}};
    for (int i = 0; i < 50; ++i) items["filler" + std::to_string(i)] = std::string(3000, 'a' + i % 26);
    make_store(store, items, {"profiles"});
    auto refused = copy_store(store.string(), b("copy.sqlite"));  // no backups folder yet
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("cannot make"), std::string::npos) << *refused;
    fs::create_directories(backups);
    ASSERT_FALSE(copy_store(store.string(), b("copy.sqlite")));
    std::string bytes = read_bytes(b("copy.sqlite"));
    EXPECT_EQ(bytes.find(utf16(secret)), std::string::npos);
    EXPECT_EQ(bytes.find(secret), std::string::npos);
    EXPECT_EQ(check_store(b("copy.sqlite"), true).items.size(), 50u);
}

TEST_F(StoreFiles, APartThatCannotBeWrittenIsNamed) {
    make_store(store, {{"doc", "v"}});
    EXPECT_FALSE(unwritable_part((root / "localstorage").string(), store.string()));
    if (::geteuid() == 0) GTEST_SKIP() << "root writes whatever the modes say (the end-to-end tests mount)";
    fs::permissions(store.string() + "-wal", fs::perms::owner_read);
    auto part = unwritable_part((root / "localstorage").string(), store.string());
    ASSERT_TRUE(part);
    EXPECT_EQ(part->path, store.string() + "-wal");
    fs::permissions(root / "localstorage", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(unwritable_part((root / "localstorage").string(), store.string())->path,
              (root / "localstorage").string());
    fs::permissions(root / "localstorage", fs::perms::owner_all);
}

// --- the journal ---------------------------------------------------------------------

namespace {
class JournalFiles : public StoreFiles {
protected:
    JournalPaths paths() const {
        return {(root / "storage-journal").string(), root.string(), (root / "localstorage").string(),
                store.string()};
    }
};
std::optional<std::string> text(const char* s) { return std::string(s); }
}  // namespace

TEST_F(JournalFiles, WhatTheStoreMissedIsPutBackOnceAndTheScriptIsForTheFirstLoadOnly) {
    {
        Journal j(paths());
        j.begin(std::map<std::string, std::string>{{"doc", "v1"}, {"gone", "g"}}, false);
        EXPECT_EQ(j.first_load_script(std::nullopt), "") << "nothing to put back or tell";
        EXPECT_FALSE(j.write("doc", text("v2"), std::nullopt));
        EXPECT_FALSE(j.write("doc", text("v3</script>"), std::nullopt));
        EXPECT_FALSE(j.write("gone", std::nullopt, std::nullopt));
    }
    // The store never got them.
    Journal j(paths());
    j.begin(std::map<std::string, std::string>{{"doc", "v1"}, {"gone", "g"}}, false);
    ASSERT_EQ(j.replay().size(), 2u);
    std::string script = j.first_load_script(std::nullopt);
    EXPECT_NE(script.find("[\"doc\", \"v3\\u003c/script>\"]"), std::string::npos) << script;
    EXPECT_NE(script.find("[\"gone\", null]"), std::string::npos) << script;
    j.first_load_done();
    EXPECT_EQ(j.first_load_script(Notice{"restored", "d", "b", "t", ""}), "");

    // Once the store has caught up, the journal is gone.
    Journal later(paths());
    later.begin(std::map<std::string, std::string>{{"doc", "v3</script>"}}, false);
    EXPECT_TRUE(later.replay().empty());
    EXPECT_FALSE(fs::exists(root / "storage-journal"));
}

TEST_F(JournalFiles, AValueBuiltOnAnotherViewThanTheStoreIsNeverPutBack) {
    const std::map<std::string, std::string> real = {{"profiles", "[real]"}, {"doc", "a year"}};
    {
        // The engine showed the page an empty store (it could not open the
        // real one): the page writes the first-run records on nothing.
        Journal j(paths());
        j.begin(real, false);
        EXPECT_FALSE(j.write("profiles", text("[first run]"), value_hash(std::nullopt)));
        EXPECT_FALSE(j.write("doc", text("an empty year"), value_hash(std::nullopt)));
        EXPECT_FALSE(j.write("doc", text("an empty year, edited"), std::nullopt));
        EXPECT_FALSE(j.write("fresh", text("new key"), value_hash(std::nullopt)));
    }
    Journal j(paths());
    j.begin(real, false);
    ASSERT_EQ(j.replay().size(), 1u);
    EXPECT_EQ(j.replay()[0].key, "fresh");
    // A write the page built on the real value is put back as before.
    {
        Journal w(paths());
        w.begin(real, false);
        EXPECT_FALSE(w.write("doc", text("a year, edited"), value_hash(std::string("a year"))));
    }
    Journal again(paths());
    again.begin(real, false);
    bool doc = false;
    for (const auto& r : again.replay()) doc = doc || (r.key == "doc" && r.value == text("a year, edited"));
    EXPECT_TRUE(doc);
}

TEST_F(JournalFiles, AJournalThatCannotBeWrittenIsReported) {
    Journal j({(root / "no-such-folder" / "storage-journal").string(), root.string(),
               (root / "localstorage").string(), store.string()});
    j.begin(std::map<std::string, std::string>{}, false);
    auto problem = j.write("doc", text("v"), std::nullopt);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("cannot open the journal"), std::string::npos) << *problem;
}
