#include "config.hpp"

#include "identity.hpp"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace zv {
namespace {

constexpr std::size_t kConfigStack = 8 * 1024 * 1024;

struct Outcome {
    std::optional<Config> config;
    std::string error;
};

// Creating the folder is not enough: a read-only mount or a foreign owner
// only shows when something is written, and WebKit would then lose data
// silently, so a probe file is made and removed.
std::optional<std::string> prepare_dir(const std::string& dir) {
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0)
        return "cannot create " + dir + ": " + std::strerror(errno);
    std::string probe = dir + "/.write-probe-XXXXXX";
    int fd = g_mkstemp_full(probe.data(), O_RDWR, 0600);
    if (fd < 0) return "cannot write in " + dir + ": " + std::strerror(errno);
    close(fd);
    g_unlink(probe.c_str());
    return std::nullopt;
}

void collect_page_files(const std::string& resource_dir, const std::string& relative,
                        std::unordered_set<std::string>& out) {
    char** children = g_resources_enumerate_children(resource_dir.c_str(),
                                                     G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (!children) return;
    for (char** c = children; *c; ++c) {
        std::string child = *c;
        if (!child.empty() && child.back() == '/')
            collect_page_files(resource_dir + child, relative + child, out);
        else
            out.insert(relative + child);
    }
    g_strfreev(children);
}

// A download folder set to the home folder itself means "not configured" to
// the user-dirs convention; writing anywhere in $HOME is not what it grants.
std::string download_dir() {
    const char* home = g_get_home_dir();
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (special && *special && g_strcmp0(special, home) != 0) return special;
    char* fallback = g_build_filename(home, "Downloads", nullptr);
    std::string dir = fallback;
    g_free(fallback);
    return dir;
}

Outcome build() {
    Outcome out;
    Config cfg;
    std::string id(kAppId);
    char* data = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
    char* cache = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
    cfg.data_dir = data;
    cfg.cache_dir = cache;
    g_free(data);
    g_free(cache);
    for (const auto* dir : {&cfg.data_dir, &cfg.cache_dir}) {
        if (auto problem = prepare_dir(*dir)) {
            out.error = "storage folder unusable: " + *problem;
            return out;
        }
    }
    cfg.download_dir = download_dir();

    std::string root(kPageResourcePrefix);
    collect_page_files(root, "", cfg.page_files);
    if (!cfg.page_files.count(std::string(kEntryDocument))) {
        out.error = "the page's entry document " + std::string(kEntryDocument) +
                    " is not built into the program";
        return out;
    }
    out.config = std::move(cfg);
    return out;
}

void* build_thread(void* arg) {
    *static_cast<Outcome*>(arg) = build();
    return nullptr;
}

}  // namespace

Config build_config_or_exit() {
    Outcome outcome;
    pthread_attr_t attr;
    pthread_t thread;
    bool made = false;
    if (pthread_attr_init(&attr) == 0) {
        made = pthread_attr_setstacksize(&attr, kConfigStack) == 0 &&
               pthread_create(&thread, &attr, build_thread, &outcome) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!made) {
        std::fputs("unable to create thread with 8MiB stack\n", stderr);
        std::abort();
    }
    pthread_join(thread, nullptr);
    if (!outcome.config) {
        fail_start(std::string(kProductName) +
                   ": cannot build the application configuration: " + outcome.error);
    }
    return std::move(*outcome.config);
}

}  // namespace zv
