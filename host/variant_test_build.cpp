// The test build's hooks: remote control through WebKitWebDriver, a scripted
// save dialog, silent printing to PDF, a page without its policy header, a
// page clock set from outside and a log of the page's message boxes. Linked
// only into zorvanta-test.
#include "app.hpp"
#include "test_hooks.hpp"
#include "variant.hpp"

#include <cstdlib>
#include <cstdio>

namespace zv {
namespace {

WebKitWebView* g_view = nullptr;

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) { return g_view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    // The driver's capabilities name the browser; it must match this.
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "zorvanta-test");
    webkit_application_info_set_version(info, 0, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

void on_view_close(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

const char* print_pdf_path() {
    const char* pdf = std::getenv("ZORVANTA_TEST_PRINT_PDF");
    return pdf && *pdf ? pdf : nullptr;
}

bool print_to_pdf(WebKitWebView*, WebKitPrintOperation* operation) {
    const char* pdf = print_pdf_path();
    if (!pdf) return false;
    char* uri = g_filename_to_uri(pdf, nullptr, nullptr);
    if (!uri) return false;
    GtkPrintSettings* settings = gtk_print_settings_new();
    // GTK's file printer is named in the desktop's language.
    gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    webkit_print_operation_set_print_settings(operation, settings);
    zv::use_report_page_setup(operation);
    webkit_print_operation_print(operation);
    g_object_unref(settings);
    g_free(uri);
    return true;
}

void on_print_request(WebKitUserContentManager*, JSCValue*, gpointer) {
    WebKitPrintOperation* operation = webkit_print_operation_new(g_view);
    print_to_pdf(g_view, operation);
    g_object_unref(operation);
}

// WebKit drops window.print() in a view under remote control before the
// "print" signal, so the call is routed to the host here instead.
void route_print_calls(WebKitWebView* view) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    g_signal_connect(content, "script-message-received::zorvantaTestPrint",
                     G_CALLBACK(on_print_request), nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "zorvantaTestPrint");
    WebKitUserScript* script = webkit_user_script_new(
        "window.print = () => window.webkit.messageHandlers.zorvantaTestPrint.postMessage(null);",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
        nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

void allow_automation(WebKitWebContext* context) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
}

WebKitWebView* create_controlled_view(WebKitWebContext* context, WebKitUserContentManager* content,
                                      WebKitSettings* settings) {
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
        "web-context", context,
        "user-content-manager", content,
        "settings", settings,
        "is-controlled-by-automation", TRUE,
        nullptr));
}

// ZORVANTA_TEST_TODAY pins the page's "today" before its first script runs,
// so that what the page does at its start (the year it opens, the month it
// marks) is the same on every day the tests run.
void pin_page_clock(WebKitWebView* view) {
    const char* today = std::getenv("ZORVANTA_TEST_TODAY");
    if (!today || !*today) return;
    std::optional<std::string> script = test_clock_script(today);
    if (!script) {
        std::fprintf(stderr, "zorvanta-test: ZORVANTA_TEST_TODAY=%s is no date (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS])\n",
                     today);
        return;
    }
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    WebKitUserScript* user = webkit_user_script_new(script->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                    nullptr);
    webkit_user_content_manager_add_script(content, user);
    webkit_user_script_unref(user);
}

// A driver sees a message box only while it is open, and any other command it
// sends meanwhile closes it; a box the page raises at its start can come and
// go before a test asks. So the test build also writes each box's text to
// ZORVANTA_TEST_MESSAGE_LOG, and leaves the box to the driver as before.
gboolean log_message_box(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    const char* path = std::getenv("ZORVANTA_TEST_MESSAGE_LOG");
    if (!path || !*path || webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT)
        return FALSE;
    if (std::FILE* f = std::fopen(path, "ab")) {
        std::string record = message_log_record(webkit_script_dialog_get_message(dialog));
        std::fwrite(record.data(), 1, record.size(), f);
        std::fclose(f);
    }
    return FALSE;
}

void setup(WebKitWebContext*, WebKitWebView* view, GtkWindow* window) {
    g_view = view;
    pin_page_clock(view);
    g_signal_connect(view, "script-dialog", G_CALLBACK(log_message_box), nullptr);
    // WebDriver's screenshots never complete without compositing (WebKitGTK
    // 2.50 under Xvfb), so the test build renders the page composited.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), window);
    if (print_pdf_path()) route_print_calls(view);
}

SaveDialogAnswer scripted_save_answer() {
    const char* answer = std::getenv("ZORVANTA_TEST_SAVE_PATH");
    if (!answer) return std::nullopt;
    if (std::string_view(answer) == "cancel") return std::optional<std::string>{};
    return std::optional<std::string>{answer};
}

bool send_page_policy() { return std::getenv("ZORVANTA_TEST_NO_PAGE_POLICY") == nullptr; }

}  // namespace

constinit const VariantHooks kVariant{
    .context_created = allow_automation,
    .create_view = create_controlled_view,
    .setup = setup,
    .save_dialog_answer = scripted_save_answer,
    .print = print_to_pdf,
    .send_page_policy = send_page_policy,
    .composites = []() { return true; },
    .ignore_unknown_arguments = true,
};

}  // namespace zv
