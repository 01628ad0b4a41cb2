/*
 * Checks the decisions behind backups, free space and the journal on values in memory, without
 * touching the disk. Journal records are turned into bytes and read back, then compared with the
 * store's contents to decide what to put back and which records to keep. Each record carries the
 * hash of the value it replaced, and that chain tells a store that is behind from one that holds
 * something newer. Folding the journal to fewer records must not change these answers.
 */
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

// --- the journal's records ----------------------------------------------------------

TEST(Journal, RecordsRoundTripWithAnyBytes) {
    // The values hold line breaks and zero bytes, so a reader that stopped at either would fail.
    // The explicit length of 4 keeps the part after the zero. An empty value and a missing one (a
    // removal) must also stay distinct.
    std::vector<Record> in = {
        {"bgt4_Výchozí_2026", std::string("{\"a\":\"line\nbreak\"}\r\n ZJ1 S 1 1 x y\n"), value_hash(std::nullopt)},
        {"activeProfile", std::string(""), value_hash(std::string("empty"))},
        {"ps_gone", std::nullopt, value_hash(std::string("{}"))},
        {std::string("k\0ey", 4), std::string("v\0al", 4), "0123456789abcdef"},
    };
    std::string bytes;
    for (const auto& r : in) bytes += encode_record(r);
    std::size_t used = 0;
    auto out = decode_journal(bytes, &used);
    ASSERT_EQ(out.size(), in.size());
    EXPECT_EQ(used, bytes.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(out[i].key, in[i].key);
        EXPECT_EQ(out[i].value, in[i].value);
        EXPECT_EQ(out[i].prev, in[i].prev);
    }
}

TEST(Journal, ReadingStopsAtATornOrAlteredRecord) {
    std::string first = encode_record({"a", std::string("1"), value_hash(std::nullopt)});
    std::string second = encode_record({"b", std::string("two"), value_hash(std::nullopt)});
    // Every cut inside the second record keeps exactly the first.
    for (std::size_t cut = 0; cut < second.size(); ++cut) {
        std::size_t used = 0;
        auto out = decode_journal(first + second.substr(0, cut), &used);
        ASSERT_EQ(out.size(), 1u) << cut;
        // used marks the end of the last whole record, which is where the torn tail begins.
        EXPECT_EQ(used, first.size());
    }
    std::string altered = second;
    altered[altered.size() - 2] = 'X';  // a byte of the value
    // The intact record after the altered one isn't read either: reading doesn't look for a new
    // starting point, so the result is one record and not two.
    EXPECT_EQ(decode_journal(first + altered + first).size(), 1u);
    EXPECT_TRUE(decode_journal("garbage\n" + first).empty());
}

// --- replay at start ------------------------------------------------------------------

namespace {
std::optional<std::string> text(const char* s) { return std::string(s); }
// Takes the replaced value itself and stores its hash; std::nullopt means the key didn't exist
// before.
Record write(const char* key, std::optional<std::string> value, std::optional<std::string> replaced) {
    return {key, std::move(value), value_hash(replaced)};
}
}  // namespace

TEST(Replay, PutsBackWhatTheStoreMissedAndLeavesWhatItHas) {
    std::vector<Record> journal = {
        write("doc", text("v1"), std::nullopt), write("doc", text("v2"), text("v1")),
        write("doc", text("v3"), text("v2")),      // store has v1: behind
        write("settings", text("s1"), text("s0")),  // store has s1: in step
        write("profiles", text("p1"), std::nullopt),
        write("profiles", text("p2"), text("p1")),  // store has p3: newer, the record of it was lost
        write("gone", std::nullopt, text("g")),     // store still has g: removal missed
        write("new", text("n1"), std::nullopt),     // store has no key yet
    };
    std::map<std::string, std::string> store = {
        {"doc", "v1"}, {"settings", "s1"}, {"profiles", "p3"}, {"gone", "g"}};
    // The store's v1 for doc is a value the journal knows and has since replaced, so its last
    // value v3 goes back. The p3 of profiles appears in no record and is taken as newer, so it is
    // left alone.
    auto r = reconcile(journal, store, false);
    ASSERT_EQ(r.replay.size(), 3u);
    EXPECT_EQ(r.replay[0].key, "doc");
    EXPECT_EQ(r.replay[0].value, text("v3"));
    EXPECT_EQ(r.replay[1].key, "gone");
    EXPECT_EQ(r.replay[1].value, std::nullopt);
    EXPECT_EQ(r.replay[2].key, "new");
    // Kept until the store has them, each replacing what the store holds now.
    ASSERT_EQ(r.keep.size(), 3u);
    // The records for doc are folded into one that leads from v1 straight to v3, so its prev is
    // the hash of v1 and not of v2.
    EXPECT_EQ(r.keep[0].prev, value_hash(text("v1")));
    EXPECT_EQ(r.keep[2].prev, value_hash(std::nullopt));
    // A start that dies before the store catches up replays the same again.
    auto again = reconcile(r.keep, store, false);
    ASSERT_EQ(again.replay.size(), 3u);
    EXPECT_EQ(again.replay[0].value, text("v3"));
    // Once the store has them, the journal empties.
    std::map<std::string, std::string> caught_up = {
        {"doc", "v3"}, {"settings", "s1"}, {"profiles", "p3"}, {"new", "n1"}};
    // The key gone is absent from this store, which is what its removal asked for, so that record
    // is dropped as well.
    EXPECT_TRUE(reconcile(r.keep, caught_up, false).keep.empty());
}

TEST(Replay, AfterARestoreEveryLastValueGoesBack) {
    std::vector<Record> journal = {write("doc", text("v2"), text("v1")),
                                   write("profiles", text("p9"), text("p8"))};
    std::map<std::string, std::string> restored = {{"doc", "v0"}, {"profiles", "p9"}};
    // The last argument says the store was restored from a backup. The v0 of doc appears in no
    // record and would otherwise pass as newer; here the journal wins. The p9 of profiles already
    // equals the last value, so nothing is put back for it.
    auto r = reconcile(journal, restored, true);
    ASSERT_EQ(r.replay.size(), 1u);
    EXPECT_EQ(r.replay[0].key, "doc");
    EXPECT_EQ(r.replay[0].value, text("v2"));
}

TEST(Replay, ACompactedJournalAnswersLikeTheWholeOne) {
    std::vector<Record> journal;
    std::optional<std::string> prev;
    for (int i = 1; i <= 5; ++i) {
        std::optional<std::string> v = "doc" + std::to_string(i);
        // Each record for doc points to the one before: doc1 replaces nothing, doc2 replaces doc1,
        // and so on up to doc5.
        journal.push_back({"doc", v, value_hash(prev)});
        prev = v;
        journal.push_back({"other" + std::to_string(i % 2), text("x"), value_hash(std::nullopt)});
    }
    journal.push_back({"doc", std::nullopt, value_hash(prev)});  // removed at last
    auto folded = compact(journal);
    // One record remains for each of the keys doc, other0 and other1.
    ASSERT_EQ(folded.size(), 3u);
    std::string bytes;
    for (const auto& r : folded) bytes += encode_record(r);
    // The folded records also go through bytes and back, so whatever they need for the right
    // answers has to survive the encoding.
    auto reread = decode_journal(bytes);
    ASSERT_EQ(reread.size(), 3u);
    // Whatever the store holds, both give the same replay.
    for (const char* held : {"doc0", "doc1", "doc3", "doc5", "newer", ""}) {
        std::map<std::string, std::string> store = {{"other0", "x"}};
        if (*held) store["doc"] = held;
        auto whole = reconcile(journal, store, false), small = reconcile(reread, store, false);
        ASSERT_EQ(whole.replay.size(), small.replay.size()) << held;
        for (std::size_t i = 0; i < whole.replay.size(); ++i) {
            EXPECT_EQ(whole.replay[i].key, small.replay[i].key) << held;
            EXPECT_EQ(whole.replay[i].value, small.replay[i].value) << held;
        }
    }
}
