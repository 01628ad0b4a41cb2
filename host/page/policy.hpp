// The rules the host holds the page to, as plain functions: no GTK, no
// window, so the unit tests call them directly.
#pragma once

#include "json_text.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::policy {

// --- Opening outside addresses -------------------------------------------------

// Why `url` may not be opened in the system browser, or nullopt when it may.
// Only well-formed http, https, mailto and tel addresses pass; a mailto
// address may carry only the fields subject, body, cc and bcc, separated by
// '&', and no ';' or second '?' anywhere.
std::optional<std::string> external_url_problem(std::string_view url);
inline bool is_external_url_allowed(std::string_view url) {
    return !external_url_problem(url).has_value();
}

// At most one outside address a second; `last_us` is 0 before the first.
inline bool may_open_now(long long last_us, long long now_us) {
    return last_us == 0 || now_us - last_us >= 1000000;
}

// --- A page process that ends ------------------------------------------------------

// Whether to load the page again after the crash at the end of `crashes`
// (monotonic microseconds, oldest first): yes for the first in a minute, no
// once the page keeps dying, so the window never loops.
bool should_reload_after_crash(const std::vector<long long>& crashes);

// --- Bridge arguments ------------------------------------------------------------

// The largest text fs.writeTextFile takes: far above any year's CSV file,
// far below what would strain the host's memory.
inline constexpr std::size_t kMaxTextFileBytes = 32u << 20;

// --- The page's own origin -------------------------------------------------------

// The path of `uri` inside our own origin (zorvanta://localhost), decoded and
// with dot segments removed, without the leading slash ("" for the root).
// nullopt when the URI belongs to any other origin. `valid` turns false when
// the path cannot be decoded (bad escape, NUL byte).
struct OwnPath {
    std::string path;
    bool valid = true;
};
std::optional<OwnPath> own_path(std::string_view uri);
inline bool is_own_origin(std::string_view uri) { return own_path(uri).has_value(); }

// --- The network block --------------------------------------------------------

// The content filter the view loads before the page: every web and socket
// address is blocked, whatever starts the load. The engine's rule compiler
// takes no alternatives ("a|b") in a pattern, so each scheme has its rule.
inline constexpr std::string_view kNetworkBlockRules = R"([
{"trigger":{"url-filter":"^http:"},"action":{"type":"block"}},
{"trigger":{"url-filter":"^https:"},"action":{"type":"block"}},
{"trigger":{"url-filter":"^ws:"},"action":{"type":"block"}},
{"trigger":{"url-filter":"^wss:"},"action":{"type":"block"}}
])";

// The name the compiled filter is kept under: it follows the rules, so a
// program with other rules compiles them instead of loading an old filter.
std::string network_block_id(std::string_view rules);

// 16 hexadecimal digits of a 64-bit FNV-1a hash: a short, stable name for a
// text (not a secret, not a guard against collisions made on purpose).
std::string short_hash(std::string_view text);

// --- Serving the page --------------------------------------------------------------

// Sent with every file of the page: it loads only from itself, never from the
// network, and makes no frames. Styles may be set inline by the page's own
// scripts (element.style); nothing else is inline.
inline constexpr std::string_view kPagePolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self'; connect-src 'self'; media-src 'none'; "
    "object-src 'none'; frame-src 'none'; child-src 'none'; worker-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::string_view content_type_for(std::string_view file_name);

// How long the engine may keep a file of the page without asking again. The
// built script and sheet are named by their content's hash (page-<hash>.js),
// so a name always means the same bytes: kept for good. Every other file,
// the entry document first, is asked for again each time, so a new version
// of the program never shows a page of the old one.
std::string_view cache_control_for(std::string_view path);

struct ResourceAnswer {
    bool served = false;
    std::string path;          // relative to the page's resource root
    std::string content_type;
    bool fallback = false;     // path not stored: the entry document instead
    std::string error;         // when not served
};
// `stored(path)` tells whether a relative path is one of the page's files.
ResourceAnswer resolve_resource(std::string_view uri,
                                const std::function<bool(std::string_view)>& stored);

// --- Navigation --------------------------------------------------------------------

enum class Navigation { Allow, OpenExternally, Refuse };
Navigation decide_navigation(std::string_view uri, bool main_frame);

// --- Writing files -----------------------------------------------------------------

struct WriteTarget {
    bool ok = false;
    std::string path;    // where to write: fully resolved
    std::string reason;  // why not, when refused
    bool via_dialog = false;  // allowed because the save dialog returned it
};
// A text file may be written at the path the save dialog last returned, or
// anywhere below the download folder. Judged on the resolved path, so neither
// "..", nor a symbolic link, nor a folder whose name merely starts like the
// download folder's gets a write outside.
WriteTarget check_write_path(std::string_view path, std::string_view download_dir,
                             std::optional<std::string_view> dialog_path);

// --- Downloads ---------------------------------------------------------------------

// The suggested name reduced to a plain file name ("download" when nothing
// usable is left).
std::string safe_file_name(std::string_view suggested);
// `name` in `dir`, or the first free "stem (n).ext" when it is taken, so a
// download never replaces an existing file.
std::string unique_path(std::string_view dir, std::string_view name,
                        const std::function<bool(const std::string&)>& exists);

// --- What the page learns about the build ------------------------------------------

// json_string (json_text.hpp, with the store) writes every JSON string.

struct AboutInfo {
    std::string_view version;
    std::string_view maker_name;
    std::string_view maker_url;
    std::string_view donation_url;
};
// The object the bridge hands to the page as hostBridge.about. An address the
// host would refuse to open is handed over empty, so the page shows no link
// that could not work.
std::string about_json(const AboutInfo& info);

// --- The desktop's language --------------------------------------------------------

// The languages the engine is told the user prefers (navigator.languages),
// from GLib's list of the desktop's language names, most wanted first
// ("cs_CZ.UTF-8", "cs_CZ", "cs.UTF-8", "cs", "C"): the plain names as
// language tags ("cs-CZ", "cs"), without the "C" and "POSIX" locales and
// without repeats. GLib reads them from the environment as set, so they hold
// even where the locale itself is not installed.
std::vector<std::string> preferred_languages(const std::vector<std::string>& names);

}  // namespace zv::policy
