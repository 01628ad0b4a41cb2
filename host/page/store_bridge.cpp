// The page's storage door on the host's side. The page reads its items
// synchronously (it draws from them at once): at its first read it asks the
// scheme for them (/.store/items, a synchronous request of bridge.js), and
// for a value it was not handed yet, for that one (/.store/item?key=…).
// Every write and removal comes through the bridge (store.write) and is
// answered only once it is committed and synced.
#include "store.hpp"

#include "app.hpp"
#include "config.hpp"
#include "files.hpp"
#include "identity.hpp"
#include "operations.hpp"
#include "policy.hpp"

#include <glib-unix.h>
#include <libsoup/soup.h>
#include <sys/statvfs.h>

#include <csignal>

namespace zv {
namespace {

constexpr std::string_view kStorePath = "/.store/";
// How long a quit signal waits for requests already on their way.
constexpr guint kQuitGraceMs = 250;
// Up to this much the page is handed every value at once; beyond, what its
// start needs (every record but the documents, and the active profile's
// years around this one) and the rest when it reads them.
constexpr std::size_t kHandAllBytes = 4u << 20;

gboolean quit_now(gpointer) {
    g_application_quit(g_application_get_default());
    return G_SOURCE_REMOVE;
}

// A logout ends every process of the program at once; the short grace lets
// writes the page sent just before still be stored.
gboolean on_quit_signal(gpointer data) {
    App& app = *static_cast<App*>(data);
    if (!app.quitting) g_timeout_add(kQuitGraceMs, quit_now, nullptr);
    app.quitting = true;
    return G_SOURCE_CONTINUE;
}

std::string notice_json(const std::optional<StoreNotice>& n) {
    if (!n) return "null";
    using policy::json_string;
    return "{\"kind\":" + json_string(n->kind) + ",\"damaged\":" + json_string(n->damaged) +
           ",\"backup\":" + json_string(n->backup) + ",\"taken\":" + json_string(n->taken) +
           ",\"backups\":" + json_string(n->backups) + "}";
}

// The keys whose values the start needs when the store is too large to hand
// over whole.
bool needed_at_start(std::string_view key, std::string_view active, int year) {
    if (!key.starts_with("bgt4_")) return true;
    for (int y = year - 1; y <= year + 1; ++y)
        if (key == "bgt4_" + std::string(active) + "_" + std::to_string(y)) return true;
    return false;
}

std::uint64_t free_bytes(const std::string& dir) {
    struct statvfs fs {};
    return ::statvfs(dir.c_str(), &fs) == 0 ? std::uint64_t(fs.f_bavail) * fs.f_frsize : 0;
}

std::string items_json(App& app) {
    using policy::json_string;
    std::map<std::string, std::size_t> sizes;
    app.items->sizes(sizes);
    std::size_t total = 0;
    for (const auto& [key, size] : sizes) total += key.size() + size;
    std::optional<std::string> active;
    app.items->get("activeProfile", active);
    GDateTime* now = g_date_time_new_now_local();
    int year = g_date_time_get_year(now);
    g_date_time_unref(now);
    std::string out = "{\"epoch\":" + std::to_string(app.store_epoch) +
                      ",\"free\":" + std::to_string(free_bytes(app.config.data_dir)) +
                      ",\"used\":" + std::to_string(total) + ",\"items\":{";
    std::string later;
    bool first = true;
    for (const auto& [key, size] : sizes) {
        if (total > kHandAllBytes && !needed_at_start(key, active.value_or(""), year)) {
            later += (later.empty() ? "" : ",") + json_string(key);
            continue;
        }
        std::optional<std::string> value;
        app.items->get(key, value);
        if (!value) continue;
        out += (first ? "" : ",") + json_string(key) + ":" + json_string(*value);
        first = false;
    }
    out += "},\"later\":[" + later + "],\"notice\":" + notice_json(app.store_notice) + "}";
    // Told once: a later load of the page has nothing new to say.
    app.store_notice.reset();
    return out;
}

std::string item_json(App& app, const char* uri) {
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED_QUERY, nullptr);
    const char* query = parsed ? g_uri_get_query(parsed) : nullptr;
    GHashTable* params = query ? g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr) : nullptr;
    const char* key = params ? static_cast<const char*>(g_hash_table_lookup(params, "key")) : nullptr;
    std::optional<std::string> value;
    if (key) app.items->get(key, value);
    if (params) g_hash_table_unref(params);
    if (parsed) g_uri_unref(parsed);
    return "{\"value\":" + (value ? policy::json_string(*value) : std::string("null")) + "}";
}

void answer(WebKitURISchemeRequest* request, int status, const std::string& body) {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(body.size()));
    webkit_uri_scheme_response_set_content_type(response, "application/json");
    webkit_uri_scheme_response_set_status(response, guint(status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", "application/json; charset=utf-8");
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

bool is_store_request(const char* uri) {
    std::string prefix = std::string(kScheme) + "://" + std::string(kHost) + std::string(kStorePath);
    return uri && std::string_view(uri).starts_with(prefix);
}

// Only our bridge script, which carries the run's token, is answered.
void serve_store_request(App& app, WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* token = headers ? soup_message_headers_get_one(headers, "X-Zorvanta-Token") : nullptr;
    if (!token || app.bridge_token.empty() || token != app.bridge_token) return answer(request, 403, "{}");
    if (!app.items || !app.items->is_open()) return answer(request, 503, "{}");
    std::string_view path = webkit_uri_scheme_request_get_path(request);
    if (path == "/.store/items") return answer(request, 200, items_json(app));
    if (path == "/.store/item") return answer(request, 200, item_json(app, webkit_uri_scheme_request_get_uri(request)));
    answer(request, 404, "{}");
}

void install_quit_signals(App& app) {
    g_unix_signal_add(SIGTERM, on_quit_signal, &app);
    g_unix_signal_add(SIGHUP, on_quit_signal, &app);
    g_unix_signal_add(SIGINT, on_quit_signal, &app);
}

// { key, text, epoch }: the page stored `text` under `key`; without text it
// removed the key. Answered once the change is committed and synced, or
// with why it is not kept.
void op_store_write(App& app, JSCValue* args, const ReplyPtr& reply) {
    constexpr std::string_view op = "store.write";
    auto key = string_field(args, "key");
    if (!key.present || !key.ok) return reply->error(op, "key must be a string");
    auto text = string_field(args, "text");
    if (text.present && !text.ok) return reply->error(op, "text must be a string");
    JSCValue* epoch = property(args, "epoch");
    bool current = epoch && jsc_value_is_number(epoch) && jsc_value_to_double(epoch) == double(app.store_epoch);
    if (epoch) g_object_unref(epoch);
    if (!current) return reply->error(op, "the store was restored since this page loaded");
    if (!app.items || !app.items->is_open()) return reply->error(op, "the store is not open");

    const std::string& dir = app.config.data_dir;
    if (auto part = store::unwritable_part(dir, app.items->path()))
        return reply->error(op, "the storage " + part->path + " is read-only");
    std::uint64_t room = free_bytes(dir);
    if (!store::room_for_write(room, text.value.size()))
        return reply->error(op, "the disk holding " + dir + " is full: " + store::human_bytes(room) + " free");
    auto problem = text.present ? app.items->put(key.value, text.value) : app.items->remove(key.value);
    if (problem) return reply->error(op, "cannot save in " + app.items->path() + ": " + *problem);
    reply->null();
}

}  // namespace zv
