// The host's journal of the page's storage writes, as a class over its
// paths: reading it at start against the store, appending a record per
// write, folding it when it grows, and the script that hands the first
// document what the store missed. No GTK: journal.cpp ties it to the view.
#pragma once

#include "store_rules.hpp"

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zv::store {

// What the page is told at start about its store.
struct Notice {
    // "restored" (from `backup`), "lost" (no good backup), "userRestored"
    // (the person chose `backup` in the list; `damaged` then names the copy
    // of the state it replaced), "restoreFailed", or "" (nothing to say of
    // the store itself).
    std::string kind;
    std::string damaged;  // where the damaged store was moved
    std::string backup;   // the backup's file name
    std::string taken;    // when the backup was taken, local time, YYYY-MM-DD HH:MM
    // Why no backup could be taken at this start; "" when one was.
    std::string backups;
};

struct JournalPaths {
    std::string journal;     // the journal file
    std::string data_dir;    // its folder
    std::string store_dir;   // the engine's store, in its folder
    std::string store_file;
};

class Journal {
public:
    explicit Journal(JournalPaths paths);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // `store` is the store's content as the engine will see it, or nullopt
    // when it could not be read (the journal is then kept as it is). Keeps
    // only what still has to be put back, rewritten atomically.
    void begin(const std::optional<std::map<std::string, std::string>>& store, bool store_restored);

    // The script for the page's first document: the entries to put back and
    // the notice, "" when there is neither. After first_load_done() it is ""
    // for good: a later reload would put old values over newer ones.
    std::string first_load_script(const std::optional<Notice>& notice) const;
    void first_load_done() { replay_.clear(), loaded_ = true; }
    const std::vector<Replay>& replay() const { return replay_; }

    // One write of the page: `value` nullopt for a removal; `page_prev` the
    // fingerprint of the value the page itself replaced, when it sent one.
    // The record is on disk when this returns nullopt; otherwise why not
    // (the journal, or the store that cannot keep the change).
    std::optional<std::string> write(const std::string& key, const std::optional<std::string>& value,
                                     const std::optional<std::string>& page_prev);

    // Past this size the journal is folded to one record per key.
    void set_compact_at(off_t bytes) { compact_at_ = bytes; }

private:
    bool rewrite(const std::vector<Record>& records);
    void compact_if_large();
    std::optional<std::string> append(const std::string& bytes);
    std::optional<std::string> store_problem(std::size_t text_bytes) const;

    JournalPaths paths_;
    int fd_ = -1;
    off_t size_ = 0;
    off_t compact_at_ = 8 << 20;
    bool loaded_ = false;
    // Fingerprint of the value each key holds now, as far as the host knows:
    // what the next record of that key replaces unless the page says otherwise.
    std::map<std::string, std::string> known_;
    std::vector<Replay> replay_;
};

}  // namespace zv::store
