#include "scheme.hpp"

#include "app.hpp"
#include "identity.hpp"
#include "policy.hpp"
#include "store.hpp"
#include "variant.hpp"

#include <libsoup/soup.h>

#include <string>

namespace zv {
namespace {

void refuse(WebKitURISchemeRequest* request, const std::string& why) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, why.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
    auto& app = *static_cast<App*>(user_data);
    const Config* config = &app.config;
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // The page's own items, read through the bridge script.
    if (is_store_request(uri)) return serve_store_request(app, request);
    auto answer = policy::resolve_resource(uri ? uri : "", [config](std::string_view path) {
        return config->page_files.count(std::string(path)) > 0;
    });
    if (!answer.served) return refuse(request, answer.error);

    std::string resource = std::string(kPageResourcePrefix) + answer.path;
    GError* error = nullptr;
    GBytes* bytes = g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
    if (!bytes) {
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    gsize size = g_bytes_get_size(bytes);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(size));
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    // The type also as a header: fetch() and XHR read headers, not the MIME
    // type WebKit keeps for the load.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", answer.content_type.c_str());
    soup_message_headers_replace(headers, "Content-Length", std::to_string(size).c_str());
    if (kVariant.send_page_policy())
        soup_message_headers_replace(headers, "Content-Security-Policy", std::string(policy::kPagePolicy).c_str());
    soup_message_headers_replace(headers, "Cache-Control",
                                 std::string(policy::cache_control_for(answer.path)).c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, App& app) {
    // Not registered as local: module scripts from a local scheme fail CORS.
    webkit_web_context_register_uri_scheme(context, std::string(kScheme).c_str(), serve, &app, nullptr);
}

std::string entry_uri() {
    return std::string(kScheme) + "://" + std::string(kHost) + "/";
}

}  // namespace zv
