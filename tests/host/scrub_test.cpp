// Old passwords out of the profile list's copies: the list rewritten, the
// copies cleared of the old text.
#include "scrub.hpp"
#include "store_files.hpp"

#include <gtest/gtest.h>

#include <glib.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace zv::store;

namespace {

// GLib counts the result in 16-bit units, so the byte length is twice n: "ab" gives n = 2 and four
// bytes. The input must be valid UTF-8, and since it is read up to its first zero byte, anything
// after one would be left out.
std::string utf16(const std::string& s) {
    glong n = 0;
    gunichar2* u = g_utf8_to_utf16(s.c_str(), -1, nullptr, &n, nullptr);
    std::string out(reinterpret_cast<const char*>(u), std::size_t(n) * 2);
    g_free(u);
    return out;
}

void put(const fs::path& path, const std::map<std::string, std::string>& items, bool wal) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL)",
                 nullptr, nullptr, nullptr);
    for (const auto& [k, v] : items) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES (?, ?)", -1, &st, nullptr);
        std::string blob = utf16(v);
        // SQLITE_TRANSIENT makes SQLite take its own copy during the bind, so blob may go out of
        // scope at the end of the round.
        sqlite3_bind_text(st, 1, k.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 2, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

// A store as a killed engine leaves it: the first items, then the second
// written over them, and the write-ahead log still holding the pages of both
// (SQLite clears freed pages, its log keeps every page it was handed).
void killed_store(const fs::path& path, const std::map<std::string, std::string>& first,
                  const std::map<std::string, std::string>& second) {
    // The database is built under a second name and copied from there while its connection is
    // still open. A clean close would fold the log into the main file and delete it, and with it
    // the state a killed process leaves.
    fs::path tmp = path.string() + ".live";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(tmp.c_str(), &db), SQLITE_OK);
    // With automatic checkpoints off, SQLite doesn't move pages from the log to the main file
    // during the inserts, however large the log grows.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE ItemTable (key TEXT UNIQUE "
                     "ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL)", nullptr, nullptr, nullptr);
    // The order matters: a key in both maps ends with the value from second, because the UNIQUE
    // constraint replaces the earlier row. Keys found in first alone keep their value.
    for (const auto* items : {&first, &second})
        for (const auto& [k, v] : *items) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES (?, ?)", -1, &st, nullptr);
            std::string blob = utf16(v);
            sqlite3_bind_text(st, 1, k.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(st, 2, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_finalize(st);
        }
    // Both copies must be taken before sqlite3_close below, or there would be no log left to copy.
    fs::copy_file(tmp, path);
    fs::copy_file(tmp.string() + "-wal", path.string() + "-wal");
    sqlite3_close(db);
    fs::remove(tmp);
}

const std::string kPlain = "Heslo-stare-4711";
const std::string kHash = "pbkdf2-sha256$600000$c2FsdA==$aGFzaA==";
// The entry with a blank pwd is there to show that an empty password isn't counted as a secret:
// list_secrets finds exactly one plain password here.
std::string legacy() { return R"([{"name":"empty","pwd":""},{"name":"Jana","pwd":")" + kPlain + R"("}])"; }
// The names match those in legacy(), since scrub_list pairs the entries of the two lists by name.
std::string hashed() { return R"([{"name":"empty","pwd":""},{"name":"Jana","pwd":"","pwdHash":")" + kHash + R"("}])"; }

class Scrub : public ::testing::Test {
protected:
    fs::path root, store, backups;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zv-scrub-XXXXXX").string();
        // mkdtemp writes the real folder name over the X's in place, so root can be set from tmpl
        // only after this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        fs::create_directories(root / "localstorage");
        fs::create_directories(root / "backups");
        store = root / "localstorage" / "store.localstorage";
        backups = root / "backups";
    }
    void TearDown() override { fs::remove_all(root); }
};

}  // namespace

TEST(ScrubList, APlainPasswordTakesTheCurrentHashOrIsWithdrawn) {
    auto s = list_secrets(legacy());
    EXPECT_EQ(s.plain, std::set<std::string>{kPlain});
    EXPECT_TRUE(s.hashes.empty());
    EXPECT_EQ(list_secrets(hashed()).hashes, std::set<std::string>{kHash});
    EXPECT_TRUE(list_secrets("not json").plain.empty());
    // Valid JSON whose top level is an object, not a list, yields no secrets even though it has a
    // pwd.
    EXPECT_TRUE(list_secrets(R"({"pwd":"x"})").plain.empty());

    auto scrubbed = scrub_list(legacy(), hashed());
    ASSERT_TRUE(scrubbed);
    EXPECT_EQ(list_secrets(*scrubbed).hashes, std::set<std::string>{kHash});
    EXPECT_TRUE(list_secrets(*scrubbed).plain.empty());
    // Renamed since: the copy keeps the entry, locked for good.
    auto renamed = scrub_list(legacy(), R"([{"name":"Jana K.","pwd":"","pwdHash":")" + kHash + R"("}])");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(list_secrets(*renamed).hashes, std::set<std::string>{std::string(kWithdrawnHash)});
    // Still plain in the store (not hashed yet), or nothing plain: unchanged.
    EXPECT_FALSE(scrub_list(legacy(), legacy()));
    // An empty result means the copy needs no rewrite or can't be given one: here nothing in it is
    // plain, and in the next case the current list can't be read.
    EXPECT_FALSE(scrub_list(hashed(), hashed()));
    EXPECT_FALSE(scrub_list(legacy(), "garbage"));

    // Escapes read as the text they stand for; the rest of the list stays.
    std::string odd = R"([ {"name":"A\"B","pwd":"\u0159e\"k\ud83d\udcb6","x":[1,{"y":null}],"n":-1.5e3} ,7])";
    EXPECT_EQ(list_secrets(odd).plain, std::set<std::string>{"\xc5\x99" "e\"k\xf0\x9f\x92\xb6"});
    auto again = scrub_list(odd, R"([{"name":"A\"B","pwdHash":"h"}])");
    ASSERT_TRUE(again);
    // The changed entry comes back with its other keys sorted and pwd and pwdHash at the end, the
    // number still spelled -1.5e3. Text outside that entry, such as the spaces and the 7, is
    // unchanged.
    EXPECT_EQ(*again, R"([ {"n":-1.5e3,"name":"A\"B","x":[1,{"y":null}],"pwd":"","pwdHash":"h"} ,7])");
    // The third case has a complete entry with a plain password before the stray x, and still
    // nothing is reported: a list counts only if all of it parses.
    for (const char* bad : {"[", "[{]", R"([{"pwd":"x"} x])", R"([{"pwd":"\q"}])", "{}"})
        EXPECT_TRUE(list_secrets(bad).plain.empty()) << bad;
}

TEST_F(Scrub, AHashedPasswordLeavesEveryCopy) {
    // Every copy was taken before the hash. (The store itself zeroes what it
    // frees: store_files_test.cpp.)
    std::map<std::string, std::string> filler;
    for (int i = 0; i < 20; ++i) filler["f" + std::to_string(i)] = std::string(2000, char('a' + i));
    auto with = filler;
    with["profiles"] = legacy();
    killed_store(store, with, {{"profiles", hashed()}});
    for (const char* name : {"localstorage-2026-12-20.sqlite", "localstorage-last-start.sqlite",
                             "localstorage-before-restore-2026-12-19-101500.sqlite"})
        put(backups / name, with, false);
    auto problems = scrub_passwords(backups.string(), hashed());
    EXPECT_EQ(problems, std::vector<std::string>{});
    for (const auto& e : fs::recursive_directory_iterator(backups))
        if (e.is_regular_file()) {
            EXPECT_FALSE(file_holds(e.path().string(), {kPlain})) << e.path();
        }
    // The copies keep their data and the profile, protected by the hash.
    for (const auto& e : fs::directory_iterator(backups)) {
        if (e.path().extension() != ".sqlite") continue;
        auto check = check_store(e.path().string(), true);
        EXPECT_EQ(check.items.size(), 21u) << e.path();
        EXPECT_EQ(list_secrets(check.items["profiles"]).hashes, std::set<std::string>{kHash}) << e.path();
    }

    // A second start finds nothing to do.
    EXPECT_TRUE(scrub_passwords(backups.string(), hashed()).empty());
}

TEST_F(Scrub, AChangedHashWaitsInOlderCopiesForRotation) {
    const std::string newer = R"([{"name":"Jana","pwd":"","pwdHash":"pbkdf2-sha256$600000$bm92w6k=$bm92w6k="}])";
    std::map<std::string, std::string> filler;
    for (int i = 0; i < 20; ++i) filler["f" + std::to_string(i)] = std::string(2000, char('a' + i));
    auto old = filler;
    old["profiles"] = hashed();
    killed_store(store, old, {{"profiles", newer}});
    put(backups / "localstorage-2026-12-20.sqlite", old, false);
    EXPECT_TRUE(scrub_passwords(backups.string(), newer).empty());
    EXPECT_TRUE(file_holds((backups / "localstorage-2026-12-20.sqlite").string(), {kHash}));
}
