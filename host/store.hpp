// Keeping the page's storage safe: the checks and backups made before the
// engine opens the store (store_guard.cpp) and the host's journal of every
// write of the page (journal.cpp).
#pragma once

#include "store_rules.hpp"

#include <map>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

namespace zv {

struct App;
struct Config;

// What the page is told at start about its store.
struct StoreNotice {
    // "restored" (from `backup`), "lost" (no good backup), or "readonly" (the
    // store cannot be written; `damaged` names the part that refuses).
    // "userRestored" (the person chose `backup` in the list; `damaged` then
    // names the copy of the state it replaced) or "restoreFailed".
    std::string kind;
    std::string damaged;  // where the damaged store was moved
    std::string backup;   // the backup's file name
    std::string taken;    // when the backup was taken, local time, YYYY-MM-DD HH:MM
};

// store_guard.cpp. The engine's file for our origin, in its folder.
std::string store_dir(const Config& config);
std::string store_file(const Config& config);

// store_guard.cpp. Before the engine opens the store: refuses to start on a
// disk too full to keep it (exit 101, shown), checks it, moves a damaged one
// aside and restores the newest good backup, takes today's backups and then
// hands the store's content to the journal.
void open_store_or_exit(const Config& config);

// backups.cpp. Before the engine opens the store: carries out a restore the
// previous run asked for, and says what came of it.
std::optional<StoreNotice> apply_pending_restore(const Config& config);

// journal.cpp. `store` is the store's content as the engine will see it, or
// nullopt when it could not be read (the journal is then kept as it is).
void begin_journal(const Config& config, const std::optional<std::map<std::string, std::string>>& store,
                   bool store_restored, std::optional<StoreNotice> notice);
// Puts the journal's pending entries and the notice into the page before its
// own scripts run, on the first load only, and makes SIGTERM wait for a
// journal write in progress.
void install_store_scripts(App& app, WebKitUserContentManager* content);

}  // namespace zv
