// The floor the program's start-up and memory are measured against: the
// least a GTK 3 window with one WebKitGTK view can do — load a tiny page from
// a custom address scheme and paint it. Anything the program costs above
// this is its own.
#include "bench_mark.h"
#include "view_settings.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace {

constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>floor</title></head>"
    "<body><main id=\"content\"><p>floor</p></main></body></html>";

void serve(WebKitURISchemeRequest* req, gpointer) {
  GInputStream* body = g_memory_input_stream_new_from_data(kPage, -1, nullptr);
  WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(body, static_cast<gint64>(strlen(kPage)));
  webkit_uri_scheme_response_set_content_type(resp, "text/html");
  webkit_uri_scheme_response_set_status(resp, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(req, resp);
  g_object_unref(resp);
  g_object_unref(body);
}


}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);

  // Same kind of storage set-up as the program: a persistent data manager in
  // the user's data folder, so the network process does the same work.
  std::string base = std::string(g_get_user_data_dir()) + "/ZorvantaFloor";
  std::string cache = std::string(g_get_user_cache_dir()) + "/ZorvantaFloor";
  WebKitWebsiteDataManager* dm = webkit_website_data_manager_new(
      "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(dm);
  webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(ctx, "floor", serve, nullptr, nullptr);

  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  // The same mark as the program's: the frame after #content has its first
  // child. The load event came about 15 ms after the floor's pixels were
  // final, which flattered the program's ratio.
  bench::install_mark(ucm, bench::kWhenContentDrawn);

  WebKitSettings* settings = zv::make_view_settings();
  bench::apply_compositing_override(settings);

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx,
                                            "user-content-manager", ucm, "settings", settings,
                                            nullptr));
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(win), "floor");
  gtk_window_set_default_size(GTK_WINDOW(win), zv::kMainWindow.width, zv::kMainWindow.height);
  gtk_window_set_decorated(GTK_WINDOW(win), FALSE);
  bench::apply_window_override(GTK_WINDOW(win));
  gtk_container_add(GTK_CONTAINER(win), view);
  g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://localhost/");
  gtk_widget_show_all(win);
  gtk_main();
  return 0;
}
