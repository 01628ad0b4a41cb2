// The one window and its web view, and the page's window.* operations.
#include "app.hpp"
#include "identity.hpp"
#include "launch.hpp"
#include "operations.hpp"
#include "policy.hpp"
#include "scheme.hpp"
#include "store.hpp"
#include "variant.hpp"
#include "view_settings.hpp"

#include <string>
#include <vector>

namespace zv {
namespace {

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto& app = *static_cast<App*>(data);
    if (event->width != app.width || event->height != app.height) {
        app.width = event->width;
        app.height = event->height;
        notify_resized(app);
    }
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    constexpr auto kWatched = GdkWindowState(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN);
    if (event->changed_mask & kWatched) notify_resized(*static_cast<App*>(data));
    return FALSE;
}

// Page zoom stays at 1: the page lays itself out for it, and its own font-size
// setting is the way to make text larger.
gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer) {
    if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
    switch (event->keyval) {
    case GDK_KEY_plus: case GDK_KEY_minus: case GDK_KEY_equal: case GDK_KEY_0:
    case GDK_KEY_KP_Add: case GDK_KEY_KP_Subtract: case GDK_KEY_KP_0: case GDK_KEY_KP_Equal:
        return TRUE;
    default:
        return FALSE;
    }
}

gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
    return (event->state & GDK_CONTROL_MASK) ? TRUE : FALSE;
}

void on_zoom_changed(WebKitWebView* view, GParamSpec*, gpointer) {
    if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;
}

// The engine's own message box for alert() is titled "JavaScript - " and
// the page's address. The program shows its own, under its own name, for
// the alerts the page raises (it raises no confirm or prompt). Under
// WebDriver the engine's box stays: the driver sees and answers only that.
void end_script_dialog(gpointer data, GObject*) {
    auto* dialog = static_cast<WebKitScriptDialog*>(data);
    webkit_script_dialog_close(dialog);  // the page's alert() returns
    webkit_script_dialog_unref(dialog);
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
    if (webkit_web_view_is_controlled_by_automation(view)) return FALSE;
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT) return FALSE;
    auto& app = *static_cast<App*>(data);
    GtkWidget* box = gtk_message_dialog_new(app.window,
        GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(box), std::string(kProductName).c_str());
    // Also when the window goes away with the box still open.
    g_object_weak_ref(G_OBJECT(box), end_script_dialog, webkit_script_dialog_ref(dialog));
    g_signal_connect_swapped(box, "response", G_CALLBACK(gtk_widget_destroy), box);
    gtk_widget_show(box);
    return TRUE;
}

// An open save dialog is answered as cancelled first: while a modal dialog
// is up the window ignores its own close.
gboolean close_later(gpointer data) {
    auto& app = *static_cast<App*>(data);
    if (app.save_dialog) gtk_dialog_response(GTK_DIALOG(app.save_dialog), GTK_RESPONSE_CANCEL);
    gtk_window_close(app.window);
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

// The same image the icon theme gets (drawn by tools/logo at build time),
// compiled in, so the window has its icon even when nothing is installed.
void set_window_icon(GtkWindow* window) {
    GList* icons = nullptr;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        std::string path = std::string(kIconResourcePrefix) + "zorvanta-" + std::to_string(size) + ".png";
        if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_resource(path.c_str(), nullptr))
            icons = g_list_append(icons, pixbuf);
    }
    if (icons) {
        gtk_window_set_icon_list(window, icons);
        gtk_window_set_default_icon_list(icons);
    }
    g_list_free_full(icons, g_object_unref);
}

// The first size, made to fit the monitor the window will open on: the one
// under the pointer, where window managers place a new window, else the
// primary one. Without this, a screen smaller than the wanted size shows
// the window cut off wherever no window manager shrinks it.
launch::Size first_size(GtkWindow* window, launch::Size wanted) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkMonitor* monitor = nullptr;
    if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
        if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
            int x = 0, y = 0;
            gdk_device_get_position(pointer, nullptr, &x, &y);
            monitor = gdk_display_get_monitor_at_point(display, x, y);
        }
    }
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return wanted;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return launch::fit_to_work_area(wanted, {area.width, area.height});
}

// Without a compositor GTK cannot draw the shadow, and the empty title bar's
// decoration becomes a light frame round the page instead. The frame goes;
// the resize edges it carried are taken over below.
void remove_solid_frame() {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
        "window.solid-csd decoration { margin: 0; padding: 0; border-width: 0; box-shadow: none; }",
        -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
}

// Resize edges for the frameless window: the outermost pixels of the web view
// act as the window's edges. Only while GTK draws no shadow (which carries
// its own edges) and the window is neither maximized nor full screen.
constexpr int kResizeBand = 5;
constexpr int kResizeCorner = 16;

struct EdgeState {
    bool active = false;
    GdkCursor* page_cursor = nullptr;  // what WebKit had set, put back on leaving
};

std::optional<GdkWindowEdge> edge_under(App& app, double wx, double wy) {
    GtkWidget* widget = GTK_WIDGET(app.window);
    if (!gtk_style_context_has_class(gtk_widget_get_style_context(widget), "solid-csd")) return std::nullopt;
    GdkWindow* top = gtk_widget_get_window(widget);
    if (!top || (gdk_window_get_state(top) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN |
                                              GDK_WINDOW_STATE_TILED)))
        return std::nullopt;
    if (!gtk_window_get_resizable(app.window)) return std::nullopt;
    // Event coordinates are the view's; the edges are the window's.
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(app.view), widget, int(wx), int(wy), &x, &y);
    launch::Size size{gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
    using E = launch::Edge;
    switch (launch::resize_edge_at(x, y, size, kResizeBand, kResizeCorner)) {
    case E::none: return std::nullopt;
    case E::north_west: return GDK_WINDOW_EDGE_NORTH_WEST;
    case E::north: return GDK_WINDOW_EDGE_NORTH;
    case E::north_east: return GDK_WINDOW_EDGE_NORTH_EAST;
    case E::west: return GDK_WINDOW_EDGE_WEST;
    case E::east: return GDK_WINDOW_EDGE_EAST;
    case E::south_west: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case E::south: return GDK_WINDOW_EDGE_SOUTH;
    case E::south_east: return GDK_WINDOW_EDGE_SOUTH_EAST;
    }
    return std::nullopt;
}

const char* cursor_name(GdkWindowEdge edge) {
    switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST: return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH: return "n-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST: return "ne-resize";
    case GDK_WINDOW_EDGE_WEST: return "w-resize";
    case GDK_WINDOW_EDGE_EAST: return "e-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST: return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH: return "s-resize";
    default: return "se-resize";
    }
}

EdgeState g_edges;

gboolean on_edge_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto& app = *static_cast<App*>(data);
    auto edge = edge_under(app, event->x, event->y);
    if (edge) {
        if (!g_edges.active) {
            g_edges.page_cursor = gdk_window_get_cursor(event->window);
            if (g_edges.page_cursor) g_object_ref(g_edges.page_cursor);
            g_edges.active = true;
        }
        GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(event->window), cursor_name(*edge));
        gdk_window_set_cursor(event->window, cursor);
        if (cursor) g_object_unref(cursor);
        return TRUE;  // the page does not see the pointer on the edge
    }
    if (g_edges.active) {
        gdk_window_set_cursor(event->window, g_edges.page_cursor);
        if (g_edges.page_cursor) g_object_unref(g_edges.page_cursor);
        g_edges = {};
    }
    return FALSE;
}

gboolean on_edge_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto& app = *static_cast<App*>(data);
    if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return FALSE;
    auto edge = edge_under(app, event->x, event->y);
    if (!edge) return FALSE;
    gtk_window_begin_resize_drag(app.window, *edge, int(event->button), int(event->x_root),
                                 int(event->y_root), event->time);
    return TRUE;
}

// While the page has asked for no tooltip (op_window_hide_tooltip): where
// the pointer was then; the first motion away from it gives the view its
// tooltips back.
struct TooltipHold {
    bool held = false;
    double x = 0, y = 0;
};
TooltipHold tooltip_hold;

void hold_tooltips(GtkWidget* view) {
    tooltip_hold.held = true;
    GdkWindow* window = gtk_widget_get_window(view);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (window && pointer) gdk_window_get_device_position_double(window, pointer, &tooltip_hold.x, &tooltip_hold.y, nullptr);
}

gboolean on_tooltip_motion(GtkWidget* view, GdkEventMotion* event, gpointer) {
    if (tooltip_hold.held && (event->x != tooltip_hold.x || event->y != tooltip_hold.y)) {
        tooltip_hold.held = false;
        gtk_widget_set_has_tooltip(view, TRUE);
    }
    return FALSE;
}

void show_page(App& app) {
    webkit_web_view_load_uri(app.view, entry_uri().c_str());
    gtk_widget_show_all(GTK_WIDGET(app.window));
    gtk_window_present(app.window);
    gtk_widget_grab_focus(GTK_WIDGET(app.view));
}

}  // namespace

void create_main_window(App& app) {
    // Without compositing the engine never hands the window GPU buffers, yet
    // making the web context would first set up OpenGL to learn whether it
    // could (software rendering on most of these machines: about 100 ms,
    // before the page's process is even started, and a dozen renderer
    // threads). Told not to use such buffers, it skips that.
    if (!kVariant.composites()) set_engine_variable("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
    follow_desktop_color_scheme();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", app.config.data_dir.c_str(),
        "base-cache-directory", app.config.cache_dir.c_str(), nullptr);
    app.context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // One local page: no need for the memory a browsing cache takes.
    webkit_web_context_set_cache_model(app.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // The page takes its first language from the desktop's; the engine's own
    // guess goes by the installed locale alone.
    {
        std::vector<std::string> names;
        for (const gchar* const* n = g_get_language_names(); n && *n; ++n) names.emplace_back(*n);
        const auto tags = policy::preferred_languages(names);
        if (!tags.empty()) {
            std::vector<const gchar*> list;
            for (const auto& tag : tags) list.push_back(tag.c_str());
            list.push_back(nullptr);
            webkit_web_context_set_preferred_languages(app.context, list.data());
        }
    }
    register_page_scheme(app.context, app);
    kVariant.context_created(app.context);
    install_downloads(app);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    install_bridge(app, content);
    WebKitSettings* settings = make_view_settings();
    app.view = kVariant.create_view(app.context, content, settings);
    if (!app.view)
        app.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
            "web-context", app.context,
            "user-content-manager", content,
            "settings", settings,
            nullptr));
    install_quit_signals(app);
    g_object_unref(settings);

    const auto& ws = kMainWindow;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    app.window = GTK_WINDOW(window);
    gtk_window_set_title(app.window, std::string(ws.title).c_str());
    gtk_window_set_role(app.window, std::string(ws.label).c_str());
    const auto remembered = remembered_window_state(app);
    launch::Size wanted{ws.width, ws.height};
    if (remembered) wanted = {remembered->width, remembered->height};
    auto size = first_size(app.window, wanted);
    gtk_window_set_default_size(app.window, size.width, size.height);
    set_window_icon(app.window);
    gtk_window_set_resizable(app.window, ws.resizable);
    if (ws.maximized || (remembered && remembered->maximized)) gtk_window_maximize(app.window);
    remember_window_state(app, remembered);
    if (ws.fullscreen) gtk_window_fullscreen(app.window);
    // An empty title bar keeps client-side decorations, and with them the
    // drop shadow and the resize edges, while nothing of a frame is drawn.
    if (!ws.decorated) {
        GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        gtk_widget_set_no_show_all(titlebar, TRUE);
        gtk_window_set_titlebar(app.window, titlebar);
        remove_solid_frame();
        g_signal_connect(app.view, "motion-notify-event", G_CALLBACK(on_edge_motion), &app);
        g_signal_connect(app.view, "button-press-event", G_CALLBACK(on_edge_press), &app);
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(app.view));

    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), &app);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), &app);
    if (!ws.keyboard_zoom) {
        g_signal_connect(app.view, "key-press-event", G_CALLBACK(on_key), nullptr);
        g_signal_connect(app.view, "scroll-event", G_CALLBACK(on_scroll), nullptr);
        g_signal_connect(app.view, "notify::zoom-level", G_CALLBACK(on_zoom_changed), nullptr);
    }
    g_signal_connect(app.view, "motion-notify-event", G_CALLBACK(on_tooltip_motion), nullptr);
    g_signal_connect(app.view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    g_signal_connect(app.view, "script-dialog", G_CALLBACK(on_script_dialog), &app);
    install_navigation_policy(app);
    install_printing(app);
    install_crash_recovery(app);

    kVariant.setup(app.context, app.view, app.window);
    // The page loads, and the window shows, only once the network block is
    // in place: a filter added while a page loads does not hold for that load.
    install_network_block(app, content, show_page);
    g_object_unref(content);
}

void op_window_minimize(App& app, JSCValue*, const ReplyPtr& reply) {
    gtk_window_iconify(app.window);
    reply->null();
}

void op_window_maximize(App& app, JSCValue*, const ReplyPtr& reply) {
    gtk_window_maximize(app.window);
    reply->null();
}

void op_window_unmaximize(App& app, JSCValue*, const ReplyPtr& reply) {
    gtk_window_unmaximize(app.window);
    reply->null();
}

void op_window_is_maximized(App& app, JSCValue*, const ReplyPtr& reply) {
    reply->boolean(gtk_window_is_maximized(app.window));
}

// Answered first: the page's promise settles before the window goes.
void op_window_close(App& app, JSCValue*, const ReplyPtr& reply) {
    reply->null();
    g_idle_add(close_later, &app);
}

void op_window_start_dragging(App& app, JSCValue*, const ReplyPtr& reply) {
    start_dragging(app);
    reply->null();
}

// A tooltip the view shows stays up until the pointer moves, and one whose
// delay is running comes up even when the page took the title away in the
// meantime: the engine learns of that only at the next move. When the page
// opens something over a control (the profile popover under its button,
// clicked or opened from the keyboard), it asks for the tooltip to go: the
// view's tooltips are off, which takes the shown one down and cancels a
// coming one, until the pointer really moves; by then the engine knows what
// is under it.
void op_window_hide_tooltip(App& app, JSCValue*, const ReplyPtr& reply) {
    GtkWidget* view = GTK_WIDGET(app.view);
    if (gtk_widget_get_has_tooltip(view)) {
        // Asked again while the view has none, GTK takes the shown one down.
        gtk_widget_set_has_tooltip(view, FALSE);
        gtk_widget_trigger_tooltip_query(view);
    }
    hold_tooltips(view);
    reply->null();
}

}  // namespace zv
