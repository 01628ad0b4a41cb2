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

// The C-string reader stops at the first NUL and at an unpaired surrogate,
// which silently shortened texts and let "window.close\0junk" pass as
// "window.close". The bytes are read with their length instead.
std::string to_std_string(JSCValue* v) {
    GBytes* bytes = jsc_value_to_string_as_bytes(v);
    if (!bytes) return {};
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string out(data ? data : "", size);
    g_bytes_unref(bytes);
    return out;
}

namespace {

// Asked of the value's own script context: a lone surrogate has no UTF-8
// form, and the conversion would drop or replace it without telling.
bool is_well_formed(JSCValue* v) {
    JSCContext* ctx = jsc_value_get_context(v);
    JSCValue* test = jsc_context_evaluate(
        ctx,
        "(function (s) { return !/[\\uD800-\\uDBFF](?![\\uDC00-\\uDFFF])|(?:^|[^\\uD800-\\uDBFF])[\\uDC00-\\uDFFF]/.test(s); })",
        -1);
    bool ok = false;
    if (test && jsc_value_is_function(test)) {
        JSCValue* r = jsc_value_function_call(test, JSC_TYPE_VALUE, v, G_TYPE_NONE);
        ok = r && jsc_value_is_boolean(r) && jsc_value_to_boolean(r);
        if (r) g_object_unref(r);
    }
    if (test) g_object_unref(test);
    return ok;
}

}  // namespace

Field string_value(JSCValue* v) {
    Field f;
    if (is_absent(v)) return f;
    f.present = true;
    if (!jsc_value_is_string(v)) {
        f.ok = false;
        f.problem = "must be a string";
    } else if (!is_well_formed(v)) {
        f.ok = false;
        f.problem = "holds an unpaired surrogate";
    } else {
        f.value = to_std_string(v);
    }
    return f;
}

Field string_field(JSCValue* args, const char* name) {
    JSCValue* v = property(args, name);
    Field f = string_value(v);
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
    // Only the program's own page in the top frame is answered: a message
    // does not say which frame or document sent it, so the view must show
    // our origin and the request must carry the token of our bridge script.
    const char* shown = app.view ? webkit_web_view_get_uri(app.view) : nullptr;
    if (!shown || !policy::is_own_origin(shown))
        return reply->error("request", "the view does not show the program's page"), TRUE;
    if (!jsc_value_is_object(message) || jsc_value_is_array(message))
        return reply->error("request", "must be an object with op and args"), TRUE;

    auto op = string_field(message, "op");
    if (!op.present || !op.ok) return reply->error("request", "op must be a string"), TRUE;
    // A NUL never belongs in a name; the table lookup would refuse it anyway,
    // but the message then names what is wrong.
    if (op.value.find('\0') != std::string::npos)
        return reply->error(printable(op.value), "operation name contains a NUL character"), TRUE;
    auto token = string_field(message, "token");
    if (!token.ok || token.value != app.bridge_token)
        return reply->error(printable(op.value), "not sent by the program's page"), TRUE;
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
    // A fresh secret for each run, known to the host and to this script only.
    char* secret = g_uuid_string_random();
    app.bridge_token = secret;
    g_free(secret);
    static constexpr std::string_view kPlaceholder = "@BRIDGE_TOKEN@";
    if (auto at = code.find(kPlaceholder); at != std::string::npos)
        code.replace(at, kPlaceholder.size(), app.bridge_token);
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
