// The page's requests to the host: one script-message handler, answered
// through promises, and the script that gives the page window.hostBridge.
#include "app.hpp"
#include "identity.hpp"
#include "policy.hpp"
#include "variant.hpp"

#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace zv {
namespace {

// An answer that may be given after the handler has returned.
class Reply {
public:
    Reply(WebKitScriptMessageReply* reply, JSCContext* ctx)
        : reply_(webkit_script_message_reply_ref(reply)), ctx_(JSC_CONTEXT(g_object_ref(ctx))) {}
    ~Reply() {
        webkit_script_message_reply_unref(reply_);
        g_object_unref(ctx_);
    }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    void null() { give(jsc_value_new_null(ctx_)); }
    void boolean(bool b) { give(jsc_value_new_boolean(ctx_, b)); }
    // Handed over as a string value, never as source: nothing in it can run.
    void string(const std::string& s) { give(jsc_value_new_string(ctx_, s.c_str())); }
    void error(std::string_view op, std::string_view reason) {
        std::string message = std::string(op) + ": " + std::string(reason);
        webkit_script_message_reply_return_error_message(reply_, message.c_str());
    }

private:
    void give(JSCValue* value) {
        webkit_script_message_reply_return_value(reply_, value);
        g_object_unref(value);
    }
    WebKitScriptMessageReply* reply_;
    JSCContext* ctx_;
};

using ReplyPtr = std::shared_ptr<Reply>;

// --- reading the arguments ---------------------------------------------------------

struct Field {
    bool present = false;
    bool ok = true;
    std::string value;
};

JSCValue* property(JSCValue* object, const char* name) {
    if (!object || !jsc_value_is_object(object)) return nullptr;
    return jsc_value_object_get_property(object, name);
}

bool is_absent(JSCValue* v) { return !v || jsc_value_is_undefined(v) || jsc_value_is_null(v); }

std::string to_std_string(JSCValue* v) {
    char* s = jsc_value_to_string(v);
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

// A string field; `ok` false when present but not a string.
Field string_field(JSCValue* args, const char* name) {
    Field f;
    JSCValue* v = property(args, name);
    if (!is_absent(v)) {
        f.present = true;
        f.ok = jsc_value_is_string(v);
        if (f.ok) f.value = to_std_string(v);
    }
    if (v) g_object_unref(v);
    return f;
}

// Tells a readable operation name for messages, however odd the request.
std::string printable(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 64)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (s.size() > 64) out += "...";
    return out;
}

// --- the operations ----------------------------------------------------------------

using Operation = std::function<void(App&, JSCValue* args, const ReplyPtr&)>;
std::map<std::string, Operation, std::less<>>& services() {
    static std::map<std::string, Operation, std::less<>> table;
    return table;
}

void op_shell_open(App& app, JSCValue* args, const ReplyPtr& reply) {
    auto url = string_field(args, "url");
    if (!url.present || !url.ok) return reply->error("shell.open", "url must be a string");
    std::string error;
    if (!open_external(app.window, url.value, error)) return reply->error("shell.open", error);
    reply->null();
}

bool valid_extension(const std::string& ext) {
    if (ext.empty() || ext.size() > 32) return false;
    for (char c : ext)
        if (!(g_ascii_isalnum(c) || c == '_' || c == '-' || c == '+' || c == '.')) return false;
    return true;
}

// filters[0] as a GTK filter; the others are not offered. nullptr with
// `problem` set when the request is malformed.
GtkFileFilter* first_filter(JSCValue* args, std::string& problem) {
    JSCValue* filters = property(args, "filters");
    GtkFileFilter* filter = nullptr;
    if (is_absent(filters)) {
    } else if (!jsc_value_is_array(filters)) {
        problem = "filters must be an array";
    } else {
        JSCValue* first = jsc_value_object_get_property_at_index(filters, 0);
        if (!is_absent(first)) {
            auto name = string_field(first, "name");
            JSCValue* exts = property(first, "extensions");
            if (!jsc_value_is_object(first)) {
                problem = "filters[0] must be an object";
            } else if (!name.ok) {
                problem = "filters[0].name must be a string";
            } else if (!exts || !jsc_value_is_array(exts)) {
                problem = "filters[0].extensions must be an array of strings";
            } else {
                filter = gtk_file_filter_new();
                gtk_file_filter_set_name(filter, name.value.c_str());
                JSCValue* len = jsc_value_object_get_property(exts, "length");
                int n = jsc_value_to_int32(len);
                g_object_unref(len);
                for (int i = 0; i < n && i < 64 && problem.empty(); ++i) {
                    JSCValue* e = jsc_value_object_get_property_at_index(exts, guint(i));
                    std::string ext = jsc_value_is_string(e) ? to_std_string(e) : std::string();
                    g_object_unref(e);
                    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
                    if (!valid_extension(ext))
                        problem = "filters[0].extensions must be plain file extensions";
                    else
                        gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
                }
                // A filter without a pattern would hide every file.
                if (!problem.empty() || n <= 0) g_clear_object(&filter);
                else g_object_ref_sink(filter);
            }
            if (exts) g_object_unref(exts);
        }
        if (first) g_object_unref(first);
    }
    if (filters) g_object_unref(filters);
    return filter;
}

bool is_dir(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct SaveRequest {
    App* app;
    ReplyPtr reply;
};

void on_save_response(GtkDialog* dialog, int response, gpointer data) {
    auto* req = static_cast<SaveRequest*>(data);
    App& app = *req->app;
    app.save_dialog_open = false;
    char* file = response == GTK_RESPONSE_ACCEPT
                     ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                     : nullptr;
    if (file) {
        app.dialog_path = file;
        req->reply->string(file);
        g_free(file);
    } else {
        req->reply->null();
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
    delete req;
}

void op_dialog_save(App& app, JSCValue* args, const ReplyPtr& reply) {
    constexpr std::string_view op = "dialog.save";
    auto default_path = string_field(args, "defaultPath");
    if (!default_path.ok) return reply->error(op, "defaultPath must be a string");
    if (default_path.value.size() > 4096) return reply->error(op, "defaultPath is too long");
    std::string problem;
    GtkFileFilter* filter = first_filter(args, problem);
    if (!problem.empty()) return reply->error(op, problem);

    if (auto scripted = variant_save_dialog_answer()) {
        if (filter) g_object_unref(filter);
        if (!*scripted) return reply->null();
        app.dialog_path = **scripted;
        return reply->string(**scripted);
    }
    if (app.save_dialog_open) {
        if (filter) g_object_unref(filter);
        return reply->error(op, "a save dialog is already open");
    }

    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        g_dgettext("gtk30", "Save File"), app.window, GTK_FILE_CHOOSER_ACTION_SAVE,
        g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL,
        g_dgettext("gtk30", "_Save"), GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);

    char* base = g_path_get_basename(default_path.value.c_str());
    char* dir = g_path_get_dirname(default_path.value.c_str());
    bool has_dir = g_path_is_absolute(dir);
    if (has_dir && is_dir(dir))
        gtk_file_chooser_set_current_folder(chooser, dir);
    else if (is_dir(app.config.download_dir))
        gtk_file_chooser_set_current_folder(chooser, app.config.download_dir.c_str());
    if (!default_path.value.empty() && g_strcmp0(base, "/") != 0 && g_strcmp0(base, ".") != 0)
        gtk_file_chooser_set_current_name(chooser, base);
    g_free(base);
    g_free(dir);
    if (filter) {
        gtk_file_chooser_add_filter(chooser, filter);
        g_object_unref(filter);
    }

    app.save_dialog_open = true;
    auto* request = new SaveRequest{&app, reply};
    g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), request);
    gtk_widget_show(dialog);
}

void op_write_text_file(App& app, JSCValue* args, const ReplyPtr& reply) {
    constexpr std::string_view op = "fs.writeTextFile";
    auto path = string_field(args, "path");
    if (!path.present || !path.ok) return reply->error(op, "path must be a string");
    auto text = string_field(args, "text");
    if (!text.present || !text.ok) return reply->error(op, "text must be a string");

    std::optional<std::string_view> chosen;
    if (app.dialog_path) chosen = *app.dialog_path;
    auto target = policy::check_write_path(path.value, app.config.download_dir, chosen);
    if (!target.ok) return reply->error(op, target.reason);

    // Written to a temporary file beside it and renamed over it, so a crash
    // or a full disk never leaves half a file.
    GError* error = nullptr;
    if (!g_file_set_contents_full(target.path.c_str(), text.value.data(), gssize(text.value.size()),
                                  GFileSetContentsFlags(G_FILE_SET_CONTENTS_CONSISTENT |
                                                        G_FILE_SET_CONTENTS_DURABLE),
                                  0666, &error)) {
        std::string reason = error->message;
        g_error_free(error);
        return reply->error(op, reason);
    }
    // The dialog's answer grants one write.
    if (target.via_dialog) app.dialog_path.reset();
    reply->null();
}

gboolean close_later(gpointer data) {
    gtk_window_close(static_cast<App*>(data)->window);
    return G_SOURCE_REMOVE;
}

// After a quick click the request arrives with the button already up; a
// move started then would drag the window with no button held.
void start_dragging(App& app) {
    GtkWidget* widget = GTK_WIDGET(app.window);
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    if (!gdk_window) return;
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    GdkModifierType mask{};
    gdk_window_get_device_position(gdk_window, pointer, nullptr, nullptr, &mask);
    if (!(mask & GDK_BUTTON1_MASK)) return;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(app.window, 1, x, y, GDK_CURRENT_TIME);
}

void add(std::string name, Operation operation) {
    services().emplace(std::move(name), std::move(operation));
}

// --- the message handler -----------------------------------------------------------

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* raw,
                    gpointer data) {
    auto& app = *static_cast<App*>(data);
    auto reply = std::make_shared<Reply>(raw, jsc_value_get_context(message));
    if (!jsc_value_is_object(message) || jsc_value_is_array(message))
        return reply->error("request", "must be an object with op and args"), TRUE;
    auto op = string_field(message, "op");
    if (!op.present || !op.ok) return reply->error("request", "op must be a string"), TRUE;
    auto found = services().find(op.value);
    if (!is_granted_operation(op.value) || found == services().end())
        return reply->error(printable(op.value), "operation is not permitted"), TRUE;

    JSCValue* args = jsc_value_object_get_property(message, "args");
    if (!is_absent(args) && (!jsc_value_is_object(args) || jsc_value_is_array(args))) {
        reply->error(op.value, "args must be an object");
    } else {
        found->second(app, is_absent(args) ? nullptr : args, reply);
    }
    if (args) g_object_unref(args);
    return TRUE;
}

}  // namespace

void register_services() {
    // Order of registration: URL opening, file dialogs, file writing, then
    // the window's own operations.
    add("shell.open", op_shell_open);
    add("dialog.save", op_dialog_save);
    add("fs.writeTextFile", op_write_text_file);
    add("window.minimize", [](App& app, JSCValue*, const ReplyPtr& r) {
        gtk_window_iconify(app.window);
        r->null();
    });
    add("window.maximize", [](App& app, JSCValue*, const ReplyPtr& r) {
        gtk_window_maximize(app.window);
        r->null();
    });
    add("window.unmaximize", [](App& app, JSCValue*, const ReplyPtr& r) {
        gtk_window_unmaximize(app.window);
        r->null();
    });
    add("window.isMaximized", [](App& app, JSCValue*, const ReplyPtr& r) {
        r->boolean(gtk_window_is_maximized(app.window));
    });
    add("window.close", [](App& app, JSCValue*, const ReplyPtr& r) {
        r->null();
        g_idle_add(close_later, &app);
    });
    add("window.startDragging", [](App& app, JSCValue*, const ReplyPtr& r) {
        start_dragging(app);
        r->null();
    });
}

void install_bridge(App& app, WebKitUserContentManager* content) {
    std::string name(kMessageHandler);
    g_signal_connect(content, ("script-message-with-reply-received::" + name).c_str(),
                     G_CALLBACK(on_message), &app);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, name.c_str(),
                                                                            nullptr);
    GBytes* source = g_resources_lookup_data(std::string(kBridgeScriptResource).c_str(),
                                             G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!source) return;
    std::string code(static_cast<const char*>(g_bytes_get_data(source, nullptr)),
                     g_bytes_get_size(source));
    g_bytes_unref(source);
    WebKitUserScript* script = webkit_user_script_new(
        code.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

void notify_resized(App& app) {
    if (!app.view) return;
    static constexpr char kScript[] =
        "window.hostBridge && typeof window.hostBridge.__resized === 'function' && "
        "window.hostBridge.__resized(); undefined";
    webkit_web_view_evaluate_javascript(app.view, kScript, -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

}  // namespace zv
