// Keeping the page's storage safe: the checks and backups made before the
// engine opens the store (store_guard.cpp) and the host's journal of every
// write of the page (journal.cpp). The parts that work on files alone are
// in store_files.hpp and journal_file.hpp.
#pragma once

#include "journal_file.hpp"

#include <webkit2/webkit2.h>

namespace zv {

struct App;
struct Config;
using StoreNotice = store::Notice;

// store_guard.cpp. The engine's file for our origin, in its folder.
std::string store_dir(const Config& config);
std::string store_file(const Config& config);

// store_guard.cpp. Before the engine opens the store: refuses to start on a
// disk too full to keep it or a store that cannot be read and written (exit
// 101, shown), checks it, moves a damaged one aside and restores the newest
// good backup, takes today's backups and then hands the store's content to
// the journal (app.journal).
void open_store_or_exit(App& app);

// backups.cpp. Before the engine opens the store: carries out a restore the
// previous run asked for, and says what came of it.
std::optional<StoreNotice> apply_pending_restore(const Config& config);

// journal.cpp. Puts the journal's pending entries and the notice into the
// page before its own scripts run, on the first load only, and makes SIGTERM
// wait for a journal write in progress.
void install_store_scripts(App& app, WebKitUserContentManager* content);

}  // namespace zv
