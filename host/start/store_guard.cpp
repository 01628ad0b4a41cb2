// The store at start, before the window: enough free space, a store that can
// be read and written, an intact store (a damaged one moved aside and the
// newest good backup put in its place), the backups, the move of what the
// engine's own storage still holds, and the store opened for the run. The
// work on the files is store_files.cpp's; this is the order of a start and
// what it tells the user.
#include "store.hpp"

#include "app.hpp"
#include "config.hpp"
#include "files.hpp"
#include "identity.hpp"
#include "scrub.hpp"
#include "store_files.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/statvfs.h>

namespace zv {
namespace {

constexpr std::size_t kDaysKept = 7;

std::uint64_t with_log(const std::string& file) { return files::file_size(file) + files::file_size(file + "-wal"); }

void refuse_if_disk_full(const Config& config) {
    // What this start can grow: the backups of our store, and the move of the
    // engine's store (its copy and its items in ours).
    std::uint64_t store_bytes = with_log(store_file(config)) + with_log(engine_store_file(config));
    struct statvfs fs {};
    if (::statvfs(config.data_dir.c_str(), &fs) != 0) return;
    std::uint64_t free_bytes = std::uint64_t(fs.f_bavail) * fs.f_frsize;
    std::uint64_t needed = store::required_free_space(store_bytes);
    if (free_bytes < needed)
        fail_start(std::string(kProductName) + ": not enough free space to keep the budget safe in " +
                   config.data_dir + ": " + store::human_bytes(free_bytes) + " free, at least " +
                   store::human_bytes(needed) + " needed. Free some space and start again.");
}

// A store that cannot be written would take no change: no start on it.
void refuse_if_unwritable(const Config& config) {
    auto part = store::unwritable_part(config.data_dir, store_file(config));
    if (!part && files::exists(engine_store_file(config)))
        part = store::unwritable_part(engine_store_dir(config), engine_store_file(config));
    if (!part) return;
    fail_start(std::string(kProductName) + ": the budget storage cannot be read and written: " + part->path +
               " (" + part->reason + ").\n\nThe folder " + config.data_dir +
               " and the files in it must belong to you and be writable (a restore from another"
               " account or a read-only disk does this). Put that right and start again; nothing"
               " has been changed.");
}

}  // namespace

std::string store_file(const Config& config) {
    return files::join(config.data_dir, store::kStoreFileName);
}

std::string engine_store_dir(const Config& config) { return files::join(config.data_dir, "localstorage"); }

// Named after the origin: it is what the engine derives from it.
std::string engine_store_file(const Config& config) {
    return files::join(engine_store_dir(config),
                       std::string(kScheme) + "_" + std::string(kHost) + "_0.localstorage");
}

std::string backup_dir(const Config& config) { return files::join(config.data_dir, "backups"); }

void open_store_or_exit(App& app) {
    const Config& config = app.config;
    std::string store = store_file(config);
    std::string backups = backup_dir(config);

    refuse_if_disk_full(config);
    refuse_if_unwritable(config);
    // A restore asked for by an older version, which started again for it:
    // this one restores while running, and the request is not carried out.
    g_unlink(files::join(config.data_dir, "restore-request").c_str());

    std::optional<StoreNotice> notice;
    store::Check check = store::check_store(store, true);
    if (check.state == store::State::Damaged) {
        StoreNotice n;
        auto moved = store::move_aside(store, backups, files::now_text("%Y%m%d-%H%M%S"));
        if (!moved.error.empty())
            fail_start(std::string(kProductName) + ": the budget storage " + store +
                       " is damaged and cannot be moved aside: " + moved.error);
        n.damaged = moved.path;
        if (auto from = store::restore_newest(store, backups)) {
            n.kind = "restored";
            n.backup = from->name;
            n.taken = files::local_time(from->mtime / 1000000000);
        } else {
            n.kind = "lost";
        }
        notice = n;
    } else if (check.state == store::State::Good) {
        // A copy of an older version put in place by hand: written afresh in
        // our layout first.
        if (check.engine_layout) store::write_fresh_store(store, check.items);
        auto problems = store::take_backups(store, backups, files::now_text("%Y-%m-%d"), kDaysKept);
        if (!problems.empty()) notice = StoreNotice{"", "", "", "", problems.front()};
    }

    // What the engine's own storage still holds (a data folder of an older
    // version) moves into ours, after a copy of it is kept.
    auto moved = store::move_from_engine(engine_store_file(config), store, backups,
                                         files::now_text("%Y-%m-%d-%H%M%S"));
    if (moved.error)
        fail_start(std::string(kProductName) + ": the budget could not be moved out of " +
                   engine_store_file(config) + ": " + *moved.error + ". Nothing has been lost; start again.");

    app.items = std::make_unique<store::ItemStore>();
    if (auto why = app.items->open(store))
        fail_start(std::string(kProductName) + ": the budget storage " + store + " cannot be opened: " + *why);

    // Once the copies of this start exist, old passwords leave the others.
    std::map<std::string, std::string> items;
    app.items->read_all(items);
    if (auto list = items.find(std::string(store::kProfilesKey)); list != items.end())
        for (auto& p : store::scrub_passwords(backups, list->second)) {
            if (!notice) notice = StoreNotice{};
            if (notice->backups.empty()) notice->backups = p;
        }
    // What came of a restore the page has not yet told (the program was
    // killed before its message was shown) is told now.
    if (auto kept = store::kept_notice(config.data_dir); kept && (!notice || notice->kind.empty())) {
        if (notice) kept->backups = notice->backups;
        notice = std::move(kept);
    }
    app.store_notice = std::move(notice);
}

void close_store(App& app) {
    if (!app.items || !app.items->is_open()) return;
    std::string backups = backup_dir(app.config);
    // A copy of what the session left, so a store damaged while the program
    // is not running loses nothing; a copy that fails only costs that.
    if (!store::backups_problem(backups) &&
        !store::copy_store(app.items->path(), files::join(backups, store::kLastCloseBackup)))
        files::sync_dir(backups);
    app.items->close();
}

}  // namespace zv
