// The page's requests to the host: one script-message handler that checks
// each request against the table of operations and hands it to its handler,
// and the script that gives the page window.hostBridge.
#include "bridge.hpp"

#include "app.hpp"
#include "identity.hpp"
#include "operations.hpp"
#include "policy.hpp"

namespace zv {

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

namespace {

// Tells a readable operation name for messages, however odd the request.
std::string printable(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 64)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (s.size() > 64) out += "...";
    return out;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* raw,
                    gpointer data) {
    auto& app = *static_cast<App*>(data);
    auto reply = std::make_shared<Reply>(raw, jsc_value_get_context(message));
    if (!jsc_value_is_object(message) || jsc_value_is_array(message))
        return reply->error("request", "must be an object with op and args"), TRUE;
    auto op = string_field(message, "op");
    if (!op.present || !op.ok) return reply->error("request", "op must be a string"), TRUE;
    const Operation* operation = granted_operation(op.value);
    if (!operation) return reply->error(printable(op.value), "operation is not permitted"), TRUE;

    JSCValue* args = jsc_value_object_get_property(message, "args");
    if (!is_absent(args) && (!jsc_value_is_object(args) || jsc_value_is_array(args))) {
        reply->error(op.value, "args must be an object");
    } else {
        operation->handler(app, is_absent(args) ? nullptr : args, reply);
    }
    if (args) g_object_unref(args);
    return TRUE;
}

}  // namespace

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
    // The page learns the version and the About addresses from here, so they
    // are the very values this binary was built with.
    static constexpr std::string_view kAboutSlot = "/*@ABOUT@*/{}";
    if (auto at = code.find(kAboutSlot); at != std::string::npos) {
        code.replace(at, kAboutSlot.size(),
                     policy::about_json({build::kVersion, build::kMakerName, build::kMakerUrl,
                                         build::kDonationUrl}));
    }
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
