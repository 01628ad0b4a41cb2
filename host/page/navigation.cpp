#include "app.hpp"
#include "policy.hpp"

namespace zv {
namespace {

const char* request_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

// Only the program's own page may be shown. A link out that the page did not
// route through the bridge itself opens in the user's browser instead, when
// the user clicked it and the address passes the same rule as shell.open.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    auto& app = *static_cast<App*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        std::string uri = request_uri(action);
        switch (policy::decide_navigation(uri, true)) {
        case policy::Navigation::Allow:
            return FALSE;
        case policy::Navigation::OpenExternally:
            if (webkit_navigation_action_is_user_gesture(action)) {
                std::string error;
                open_external(app.window, uri, error);
            }
            break;
        case policy::Navigation::Refuse:
            break;
        }
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        bool main_frame = webkit_response_policy_decision_is_main_frame_main_resource(response);
        if (policy::decide_navigation(uri ? uri : "", main_frame) == policy::Navigation::Allow)
            return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // New windows go on to "create", which never makes one.
    return FALSE;
}

// window.open and target=_blank: there is only ever one view. An allowed
// outside address goes to the user's browser.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto& app = *static_cast<App*>(data);
    std::string uri = request_uri(action);
    if (policy::is_external_url_allowed(uri)) {
        std::string error;
        open_external(app.window, uri, error);
    }
    return nullptr;
}

}  // namespace

void install_navigation_policy(App& app) {
    g_signal_connect(app.view, "decide-policy", G_CALLBACK(on_decide_policy), &app);
    g_signal_connect(app.view, "create", G_CALLBACK(on_create), &app);
}

}  // namespace zv
