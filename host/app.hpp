// The one window of the process and what the host keeps about it.
#pragma once

#include "config.hpp"
#include "desktop_rules.hpp"
#include "item_store.hpp"
#include "store_files.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace zv {

struct App {
    Config config;
    WebKitWebContext* context = nullptr;
    WebKitWebView* view = nullptr;
    GtkWindow* window = nullptr;
    // The path the save dialog last returned; one write may go there.
    std::optional<std::string> dialog_path;
    bool save_dialog_open = false;
    GtkWidget* save_dialog = nullptr;  // the open save dialog, closed before the window
    gint64 last_external_open_us = 0;  // monotonic time of the last shell.open
    std::string bridge_token;          // carried by every request of our bridge script
    std::vector<long long> crashes;    // monotonic times the page process ended
    int width = 0, height = 0;  // last size seen, to report only real changes
    // store_guard.cpp, store_bridge.cpp, backups.cpp: the store of the page's
    // items, what the page is told about it at its next load, and the number
    // of the store's restores in this run: a write from a page loaded before
    // the last restore is refused, as it was built on the state replaced.
    std::unique_ptr<store::ItemStore> items;
    std::optional<store::Notice> store_notice;
    unsigned store_epoch = 0;
    bool quitting = false;  // a quit signal came; the window closes shortly
};

// bundle.cpp: when run from a relocatable bundle, points WebKit at the
// bundle's own helper processes and GLib at its schemas, image loaders and
// GIO modules. Before GTK starts.
void prepare_bundle();
// A setting for the engine, read from the environment by it and its helper
// processes; one the user set already stays. Forgotten, like the bundle's,
// for a program started from ours.
void set_engine_variable(const char* name, const char* value);
// A program started from ours gets the environment we were started with,
// not the bundle's settings (which would make it load our modules).
void forget_bundle_environment(GAppLaunchContext* context);
// While one lives, the working folder is the home folder instead of the
// bundle's lib/ (GTK's file chooser lists the working folder among its
// places). Outside a bundle it does nothing.
class HomeAsWorkingFolder {
public:
    HomeAsWorkingFolder();
    ~HomeAsWorkingFolder();
    HomeAsWorkingFolder(const HomeAsWorkingFolder&) = delete;
    HomeAsWorkingFolder& operator=(const HomeAsWorkingFolder&) = delete;
private:
    bool moved_ = false;
};
// instance.cpp: runs the program as the one program on its data folder
// (GtkApplication over the session bus, and a lock in the folder): opens the
// store and the window, or, when another program has the folder, shows that
// one's window and ends. Returns the exit status.
int run_single_instance(App& app, char* program);
// window.cpp
void create_main_window(App& app);
// desktop.cpp: GTK's dark preference set from the desktop's style (the
// settings portal, else GSettings) and kept in step with it. After GTK starts.
void follow_desktop_color_scheme();
// The size and state the window was closed in on this data folder, if any.
std::optional<desktop::WindowState> remembered_window_state(const App& app);
// Keeps the window's size and maximized state for the next start (starting
// from `remembered`), written when the window goes.
void remember_window_state(App& app, const std::optional<desktop::WindowState>& remembered);
// navigation.cpp
void install_navigation_policy(App& app);
// downloads.cpp
void install_downloads(App& app);
// print.cpp
void install_printing(App& app);
// guard.cpp. Adds the content filter that blocks every web and socket
// address to `content`, then calls `then` (which loads the page). The filter
// is compiled into the cache folder once and loaded from there later; when
// it can be neither, the start ends in fail_start and the page is never shown.
void install_network_block(App& app, WebKitUserContentManager* content, void (*then)(App&));
void install_crash_recovery(App& app);
// A4 with the report's margins, as the print dialog starts.
void use_report_page_setup(WebKitPrintOperation* operation);
// bridge.cpp
void install_bridge(App& app, WebKitUserContentManager* content);
void notify_resized(App& app);
// shell.cpp: opens an allowed outside address in the user's browser.
bool open_external(GtkWindow* parent, const std::string& url, std::string& error);

}  // namespace zv
