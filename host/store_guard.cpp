// Before the engine opens the page's store: enough free space, a store that
// can be read and written, an intact store, and a backup of it. The work on
// the files is store_files.cpp's; this is the order of a start and what it
// tells the user.
#include "store.hpp"

#include "app.hpp"
#include "config.hpp"
#include "files.hpp"
#include "identity.hpp"
#include "scrub.hpp"
#include "store_files.hpp"

#include <glib.h>
#include <sys/statvfs.h>

namespace zv {
namespace {

constexpr std::size_t kDaysKept = 7;

void refuse_if_disk_full(const std::string& data_dir, const std::string& store) {
    std::uint64_t store_bytes = files::file_size(store) + files::file_size(store + "-wal");
    struct statvfs fs {};
    if (::statvfs(data_dir.c_str(), &fs) != 0) return;
    std::uint64_t free_bytes = std::uint64_t(fs.f_bavail) * fs.f_frsize;
    std::uint64_t needed = store::required_free_space(store_bytes);
    if (free_bytes < needed)
        fail_start(std::string(kProductName) + ": not enough free space to keep the budget safe in " +
                   data_dir + ": " + store::human_bytes(free_bytes) + " free, at least " +
                   store::human_bytes(needed) + " needed. Free some space and start again.");
}

// The engine opens a store it cannot write as an empty one and shows the
// first-run page: an edit there would be built on nothing. So no start.
void refuse_if_unwritable(const std::string& dir, const std::string& store) {
    auto part = store::unwritable_part(dir, store);
    if (!part) return;
    fail_start(std::string(kProductName) + ": the budget storage cannot be read and written: " + part->path +
               " (" + part->reason + ").\n\nThe folder " + dir +
               " and the files in it must belong to you and be writable (a restore from another"
               " account or a read-only disk does this). Put that right and start again; nothing"
               " has been changed.");
}

}  // namespace

std::string store_dir(const Config& config) { return files::join(config.data_dir, "localstorage"); }

// Named after the origin: it must match what the engine derives from it.
std::string store_file(const Config& config) {
    return files::join(store_dir(config), std::string(kScheme) + "_" + std::string(kHost) + "_0.localstorage");
}

void open_store_or_exit(App& app) {
    const Config& config = app.config;
    std::string dir = store_dir(config);
    std::string store = store_file(config);
    std::string backups = files::join(config.data_dir, "backups");

    refuse_if_disk_full(config.data_dir, store);
    refuse_if_unwritable(dir, store);

    // A restore the person asked for in the last run, before anything reads
    // the store.
    std::optional<StoreNotice> notice = apply_pending_restore(config);
    store::Check check = store::check_store(store, true);
    bool restored = false;
    if (check.state == store::State::Damaged) {
        StoreNotice n;  // the damage is the news, over what came of a restore
        auto moved = store::move_aside(store, backups, files::now_text("%Y%m%d-%H%M%S"));
        if (!moved.error.empty())
            fail_start(std::string(kProductName) + ": the budget storage " + store +
                       " is damaged and cannot be moved aside: " + moved.error);
        n.damaged = moved.path;
        // The journal then puts back everything it holds: whatever the store
        // now has is older than it.
        restored = true;
        if (auto from = store::restore_newest(store, backups)) {
            n.kind = "restored";
            n.backup = from->name;
            n.taken = files::local_time(from->mtime);
            check = store::check_store(store, true);
        } else {
            n.kind = "lost";
            check = store::Check{};
        }
        notice = n;
    } else if (check.state == store::State::Good) {
        auto problems = store::take_backups(store, backups, files::now_text("%Y-%m-%d"), kDaysKept);
        // Once the copy of this start exists, old passwords leave the others.
        auto list = check.items.find(std::string(store::kProfilesKey));
        if (list != check.items.end())
            for (auto& p : store::scrub_passwords(store, backups, list->second)) problems.push_back(std::move(p));
        if (!problems.empty()) {
            if (!notice) notice = StoreNotice{};
            notice->backups = problems.front();
        }
    }
    std::optional<std::map<std::string, std::string>> items;
    if (check.state == store::State::Good || check.state == store::State::Missing) items = std::move(check.items);
    app.journal = std::make_unique<store::Journal>(store::JournalPaths{
        files::join(config.data_dir, "storage-journal"), config.data_dir, dir, store});
    app.journal->begin(items, restored);
    app.store_notice = std::move(notice);
}

}  // namespace zv
