// The save dialog behind dialog.save. The path it returns is the one place
// outside the download folder that the page may then write, once.
#include "app.hpp"
#include "operations.hpp"
#include "variant.hpp"

#include <sys/stat.h>

namespace zv {
namespace {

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
                problem = "filters[0].name " + name.problem;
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
                    Field f = string_value(e);
                    std::string ext = f.ok ? f.value : std::string();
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
    app.save_dialog = nullptr;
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

}  // namespace

void op_dialog_save(App& app, JSCValue* args, const ReplyPtr& reply) {
    constexpr std::string_view op = "dialog.save";
    auto default_path = string_field(args, "defaultPath");
    if (!default_path.ok) return reply->error(op, "defaultPath " + default_path.problem);
    if (default_path.value.find('\0') != std::string::npos)
        return reply->error(op, "defaultPath contains a NUL character");
    if (default_path.value.size() > 4096) return reply->error(op, "defaultPath is too long");
    std::string problem;
    GtkFileFilter* filter = first_filter(args, problem);
    if (!problem.empty()) return reply->error(op, problem);

    if (auto scripted = kVariant.save_dialog_answer()) {
        if (filter) g_object_unref(filter);
        if (!*scripted) return reply->null();
        app.dialog_path = **scripted;
        return reply->string(**scripted);
    }
    if (app.save_dialog_open) {
        if (filter) g_object_unref(filter);
        return reply->error(op, "a save dialog is already open");
    }

    // From here until it is shown, the chooser looks at the working folder.
    HomeAsWorkingFolder away;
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
    else
        // Never the working folder, which is the bundle's lib/ in a bundle.
        gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
    if (!default_path.value.empty() && g_strcmp0(base, "/") != 0 && g_strcmp0(base, ".") != 0)
        gtk_file_chooser_set_current_name(chooser, base);
    g_free(base);
    g_free(dir);
    if (filter) {
        gtk_file_chooser_add_filter(chooser, filter);
        g_object_unref(filter);
    }

    app.save_dialog_open = true;
    app.save_dialog = dialog;
    auto* request = new SaveRequest{&app, reply};
    g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), request);
    gtk_widget_show(dialog);
}

}  // namespace zv
