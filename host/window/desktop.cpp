// GNOME's conventions for the one window: the "Auto" theme follows the
// desktop's dark style, and the window comes back at the size and state it
// was closed in on the same data folder (the file window-state there).
//
// The page's "Auto" theme is the engine's prefers-color-scheme, which follows
// GTK's gtk-application-prefer-dark-theme (or a dark GTK theme). The desktop
// says what it prefers in org.freedesktop.appearance color-scheme of the
// settings portal where one runs (it also answers inside a sandbox), else in
// org.gnome.desktop.interface color-scheme of GSettings; the program sets
// GTK's setting from it and follows its changes. With neither (no portal, an
// older schema without the key, no schema at all) GTK's setting stays as the
// user's GTK configuration has it.
#include "app.hpp"
#include "desktop_rules.hpp"

#include <gio/gio.h>

#include <string>

namespace zv {
namespace {

using desktop::ColorScheme;

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";
constexpr const char* kColorScheme = "color-scheme";

struct StyleState {
    bool have_own = false;
    gboolean own_prefer_dark = FALSE;  // what GTK's configuration said
    GSettings* settings = nullptr;
};
StyleState g_style;

void apply_color_scheme(ColorScheme scheme) {
    GtkSettings* gtk = gtk_settings_get_default();
    if (!gtk) return;
    if (!g_style.have_own) {
        g_object_get(gtk, "gtk-application-prefer-dark-theme", &g_style.own_prefer_dark, nullptr);
        g_style.have_own = true;
    }
    gboolean dark = scheme == ColorScheme::dark ? TRUE
                  : scheme == ColorScheme::light ? FALSE
                  : g_style.own_prefer_dark;
    gboolean now = FALSE;
    g_object_get(gtk, "gtk-application-prefer-dark-theme", &now, nullptr);
    if (now != dark) g_object_set(gtk, "gtk-application-prefer-dark-theme", dark, nullptr);
}

// The portal wraps the value in one variant more than its signature says
// (older versions of Read did, and some still do).
ColorScheme portal_value(GVariant* value) {
    GVariant* v = g_variant_ref(value);
    while (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(v);
        g_variant_unref(v);
        v = inner;
    }
    ColorScheme scheme = g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)
        ? desktop::color_scheme_from_portal(g_variant_get_uint32(v)) : ColorScheme::none;
    g_variant_unref(v);
    return scheme;
}

void on_gsettings_changed(GSettings* settings, const char*, gpointer) {
    gchar* value = g_settings_get_string(settings, kColorScheme);
    apply_color_scheme(desktop::color_scheme_from_gsettings(value ? value : ""));
    g_free(value);
}

// GSettings, where the schema with the key is installed: asking for a schema
// or key that is not there would abort the program.
void follow_gsettings() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kInterfaceSchema, TRUE);
    if (!schema) return;
    if (g_settings_schema_has_key(schema, kColorScheme)) {
        g_style.settings = g_settings_new_full(schema, nullptr, nullptr);
        g_signal_connect(g_style.settings, "changed::color-scheme", G_CALLBACK(on_gsettings_changed), nullptr);
        on_gsettings_changed(g_style.settings, kColorScheme, nullptr);
    }
    g_settings_schema_unref(schema);
}

void on_portal_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                       GVariant* parameters, gpointer) {
    const char* ns = nullptr;
    const char* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
    if (g_strcmp0(ns, kAppearance) == 0 && g_strcmp0(key, kColorScheme) == 0)
        apply_color_scheme(portal_value(value));
    g_variant_unref(value);
}

void on_portal_read(GObject* source, GAsyncResult* result, gpointer) {
    auto* bus = G_DBUS_CONNECTION(source);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(bus, result, &error);
    if (!reply) {
        // No portal runs (or it knows no such setting): GSettings instead.
        g_error_free(error);
        follow_gsettings();
        return;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    apply_color_scheme(portal_value(value));
    g_variant_unref(value);
    g_variant_unref(reply);
    g_dbus_connection_signal_subscribe(bus, kPortalName, kPortalSettings, "SettingChanged", kPortalPath,
                                       kAppearance, G_DBUS_SIGNAL_FLAGS_NONE, on_portal_changed,
                                       nullptr, nullptr);
}

// --- the window's size and state --------------------------------------------------

constexpr auto kNotNormal = GdkWindowState(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN |
                                           GDK_WINDOW_STATE_TILED);

struct KeptWindow {
    std::string path;
    desktop::WindowState state;
    bool known = false;    // a size to keep: remembered, or seen since
    bool written = false;  // kept already at this close
};
KeptWindow g_kept;

std::string window_state_path(const App& app) {
    return app.config.data_dir + "/window-state";
}

// The size of the window as it is when neither maximized nor tiled: what it
// comes back to when it is unmaximized at the next start.
gboolean on_kept_configure(GtkWidget* widget, GdkEvent*, gpointer) {
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    if (gdk_window && (gdk_window_get_state(gdk_window) & kNotNormal)) return FALSE;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    if (width >= desktop::kMinWindowSide && height >= desktop::kMinWindowSide) {
        g_kept.state.width = width;
        g_kept.state.height = height;
        g_kept.known = true;
    }
    return FALSE;
}

gboolean on_kept_state(GtkWidget*, GdkEventWindowState* event, gpointer) {
    if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)
        g_kept.state.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    return FALSE;
}

// Written once, when the window goes. A folder that refuses the file only
// costs the size at the next start, so it goes unsaid.
void keep_window_state() {
    if (!g_kept.known || g_kept.written || g_kept.path.empty()) return;
    g_kept.written = true;
    const std::string text = desktop::format_window_state(g_kept.state);
    g_file_set_contents(g_kept.path.c_str(), text.c_str(), gssize(text.size()), nullptr);
}

gboolean on_kept_delete(GtkWidget*, GdkEvent*, gpointer) {
    keep_window_state();
    return FALSE;
}

void on_kept_destroy(GtkWidget*, gpointer) {
    keep_window_state();
}

}  // namespace

std::optional<desktop::WindowState> remembered_window_state(const App& app) {
    gchar* text = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(window_state_path(app).c_str(), &text, &length, nullptr)) return std::nullopt;
    auto state = desktop::parse_window_state(std::string_view(text, length));
    g_free(text);
    return state;
}

void remember_window_state(App& app, const std::optional<desktop::WindowState>& remembered) {
    g_kept.path = window_state_path(app);
    if (remembered) {
        g_kept.state = *remembered;
        g_kept.known = true;
    }
    GtkWidget* window = GTK_WIDGET(app.window);
    g_signal_connect(window, "configure-event", G_CALLBACK(on_kept_configure), nullptr);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_kept_state), nullptr);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_kept_delete), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(on_kept_destroy), nullptr);
}

void follow_desktop_color_scheme() {
    GApplication* application = g_application_get_default();
    GDBusConnection* bus = application ? g_application_get_dbus_connection(application) : nullptr;
    if (!bus) {
        follow_gsettings();
        return;
    }
    // Only a portal that runs: starting one for this would hold up the start.
    g_dbus_connection_call(bus, kPortalName, kPortalPath, kPortalSettings, "Read",
                           g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, 3000, nullptr, on_portal_read, nullptr);
}

}  // namespace zv
