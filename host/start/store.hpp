// The page's storage in the running program: the store opened at start
// (store_guard.cpp), the page's reads through the scheme and writes through
// the bridge (store_bridge.cpp), the backups and the restore (backups.cpp).
// The parts that work on files alone are in store_files.hpp and item_store.hpp.
#pragma once

#include "store_files.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace zv {

struct App;
struct Config;
using StoreNotice = store::Notice;

// store_guard.cpp. Our store in the data folder; the engine's own store of
// older versions, in its folder; the backups' folder.
std::string store_file(const Config& config);
std::string engine_store_dir(const Config& config);
std::string engine_store_file(const Config& config);
std::string backup_dir(const Config& config);

// store_guard.cpp. Before the window: refuses to start on a disk too full to
// keep the store or a store that cannot be read and written (exit 101,
// shown), checks it, moves a damaged one aside and restores the newest good
// backup, takes today's backups, moves in what the engine's store holds, and
// opens the store (app.items).
void open_store_or_exit(App& app);

// store_guard.cpp. At a normal end: the copy of the last close taken, then
// the store closed (its log folded and emptied).
void close_store(App& app);

// store_bridge.cpp. Whether `uri` is the page's read of its items (served by
// serve_store_request instead of a file), and the quit signals, which let
// requests already on their way be answered first.
bool is_store_request(const char* uri);
void serve_store_request(App& app, WebKitURISchemeRequest* request);
void install_quit_signals(App& app);

}  // namespace zv
