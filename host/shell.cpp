#include "app.hpp"
#include "policy.hpp"

namespace zv {

// Hands the address to the desktop's default handler; never through a shell
// command line, so nothing in the address can become a command.
bool open_external(GtkWindow* parent, const std::string& url, std::string& error) {
    if (auto problem = policy::external_url_problem(url)) {
        error = *problem;
        return false;
    }
    GError* err = nullptr;
    if (!gtk_show_uri_on_window(parent, url.c_str(), GDK_CURRENT_TIME, &err)) {
        error = err ? err->message : "no application can open it";
        if (err) g_error_free(err);
        return false;
    }
    return true;
}

}  // namespace zv
