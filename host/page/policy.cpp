#include "policy.hpp"

#include "identity.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace zv::policy {
namespace {

constexpr std::size_t kMaxUrlLength = 32 * 1024;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }
int hex_value(char c) { return is_digit(c) ? c - '0' : lower(c) - 'a' + 10; }

// The characters a URI may hold literally (unreserved, reserved and '%').
bool is_uri_char(char c) {
    if (is_alpha(c) || is_digit(c)) return true;
    return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != '\0';
}

// Splits "scheme:rest"; nullopt when there is no syntactically valid scheme.
std::optional<std::pair<std::string_view, std::string_view>> split_scheme(std::string_view uri) {
    auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    auto scheme = uri.substr(0, colon);
    if (!is_alpha(scheme[0])) return std::nullopt;
    for (char c : scheme)
        if (!(is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) return std::nullopt;
    return std::pair{scheme, uri.substr(colon + 1)};
}

// RFC 3986 dot-segment removal over already split segments; ".." at the root
// stays at the root, as a browser does.
std::string normalise(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    bool trailing_dir = false;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        auto seg = path.substr(start, end - start);
        trailing_dir = seg.empty() || seg == "." || seg == "..";
        if (seg == "..") {
            if (!out.empty()) out.pop_back();
        } else if (!seg.empty() && seg != ".") {
            out.push_back(seg);
        }
        start = end + 1;
    }
    std::string joined;
    for (auto seg : out) {
        if (!joined.empty()) joined += '/';
        joined += seg;
    }
    if (trailing_dir && !joined.empty()) joined += '/';
    return joined;
}

std::optional<std::string> percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            if (i + 2 >= s.size() || !is_hex(s[i + 1]) || !is_hex(s[i + 2])) return std::nullopt;
            c = char(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        }
        if (c == '\0') return std::nullopt;
        out += c;
    }
    return out;
}

std::string_view extension_of(std::string_view name) {
    auto slash = name.rfind('/');
    if (slash != std::string_view::npos) name = name.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

}  // namespace

std::optional<std::string> external_url_problem(std::string_view url) {
    if (url.empty()) return "url is empty";
    if (url.size() > kMaxUrlLength) return "url is too long";
    for (char c : url) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return "url contains white space or control characters";
        if (u >= 0x80 || !is_uri_char(c)) return "url contains characters that must be percent-encoded";
    }
    for (std::size_t i = 0; i < url.size(); ++i)
        if (url[i] == '%' && (i + 2 >= url.size() || !is_hex(url[i + 1]) || !is_hex(url[i + 2])))
            return "url contains a malformed percent escape";

    auto parts = split_scheme(url);
    if (!parts) return "url has no scheme";
    auto [scheme, rest] = *parts;
    bool web = iequals(scheme, "http") || iequals(scheme, "https");
    if (!web && !iequals(scheme, "mailto") && !iequals(scheme, "tel"))
        return "scheme is not allowed (only http, https, mailto and tel)";
    if (web) {
        if (rest.substr(0, 2) != "//") return "url has no host";
        auto authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
        auto at = authority.rfind('@');
        auto host = at == std::string_view::npos ? authority : authority.substr(at + 1);
        if (!host.empty() && host.front() != '[') host = host.substr(0, host.find(':'));
        if (host.empty()) return "url has no host";
    } else if (rest.empty()) {
        return "url has nothing after the scheme";
    } else if (iequals(scheme, "mailto")) {
        // Mail programs honour fields such as attach= that would send a file
        // of the user's along; only the plain message fields are let through.
        // Some of them also split fields at ';' or at a further '?', which
        // would hide a field inside an allowed one's value: neither passes.
        if (rest.find(';') != std::string_view::npos)
            return "mailto address contains ';' (fields are separated by '&')";
        auto q = rest.find('?');
        auto query = q == std::string_view::npos ? std::string_view() : rest.substr(q + 1);
        if (query.find('?') != std::string_view::npos) return "mailto address contains a second '?'";
        while (!query.empty()) {
            auto amp = query.find('&');
            auto pair = query.substr(0, amp);
            auto field = pair.substr(0, pair.find('='));
            if (!field.empty() && !iequals(field, "subject") && !iequals(field, "body") &&
                !iequals(field, "cc") && !iequals(field, "bcc"))
                return "mailto field is not allowed (only subject, body, cc and bcc)";
            if (amp == std::string_view::npos) break;
            query.remove_prefix(amp + 1);
        }
    }
    return std::nullopt;
}

std::string short_hash(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) out[std::size_t(i)] = kHex[h & 0xf];
    return out;
}

std::string network_block_id(std::string_view rules) { return "block-network-" + short_hash(rules); }

std::optional<OwnPath> own_path(std::string_view uri) {
    auto parts = split_scheme(uri);
    if (!parts || !iequals(parts->first, kScheme)) return std::nullopt;
    auto rest = parts->second;
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);
    auto end = rest.find_first_of("/?#");
    auto authority = rest.substr(0, end);
    // No user, no port, no look-alike host: exactly the page's host.
    if (!iequals(authority, kHost)) return std::nullopt;
    OwnPath own;
    if (end == std::string_view::npos || rest[end] != '/') return own;
    auto path = rest.substr(end);
    path = path.substr(0, path.find_first_of("?#"));
    auto decoded = percent_decode(path);
    if (!decoded) {
        own.valid = false;
        return own;
    }
    own.path = normalise(*decoded);
    return own;
}

std::string_view content_type_for(std::string_view file_name) {
    struct Entry {
        std::string_view ext, type;
    };
    static constexpr Entry kTypes[] = {
        {"html", "text/html; charset=utf-8"}, {"htm", "text/html; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},   {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"}, {"json", "application/json"},
        {"map", "application/json"},          {"txt", "text/plain; charset=utf-8"},
        {"md", "text/markdown; charset=utf-8"}, {"csv", "text/csv; charset=utf-8"},
        {"xml", "application/xml"},           {"svg", "image/svg+xml"},
        {"png", "image/png"},                 {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},               {"gif", "image/gif"},
        {"webp", "image/webp"},               {"avif", "image/avif"},
        {"ico", "image/x-icon"},              {"woff2", "font/woff2"},
        {"woff", "font/woff"},                {"ttf", "font/ttf"},
        {"otf", "font/otf"},                  {"wasm", "application/wasm"},
        {"pdf", "application/pdf"},
    };
    auto ext = extension_of(file_name);
    for (const auto& e : kTypes)
        if (iequals(e.ext, ext)) return e.type;
    return "application/octet-stream";
}

std::string_view cache_control_for(std::string_view path) {
    constexpr std::string_view kPrefix = "page-";
    auto ext = extension_of(path);
    bool hashed = path.substr(0, kPrefix.size()) == kPrefix && path.find('/') == std::string_view::npos &&
                  (ext == "js" || ext == "css") && path.size() > kPrefix.size() + ext.size() + 1;
    return hashed ? "max-age=31536000, immutable" : "no-cache";
}

ResourceAnswer resolve_resource(std::string_view uri,
                                const std::function<bool(std::string_view)>& stored) {
    ResourceAnswer answer;
    auto own = own_path(uri);
    if (!own) {
        answer.error = "only " + std::string(kScheme) + "://" + std::string(kHost) + "/ is served";
        return answer;
    }
    std::string path = own->valid ? own->path : std::string();
    bool root = own->valid && path.empty();
    if (path.empty() || path.back() == '/' || !stored(path)) {
        answer.fallback = !root;
        path = std::string(kEntryDocument);
        if (!stored(path)) {
            answer.error = "the entry document is missing";
            return answer;
        }
    }
    answer.served = true;
    answer.content_type = std::string(content_type_for(path));
    answer.path = std::move(path);
    return answer;
}

bool should_reload_after_crash(const std::vector<long long>& crashes) {
    if (crashes.empty()) return true;
    constexpr long long kWindowUs = 60'000'000;
    constexpr int kMaxReloads = 2;
    long long last = crashes.back();
    int recent = 0;
    for (long long t : crashes)
        if (last - t < kWindowUs) ++recent;
    return recent <= kMaxReloads;
}

Navigation decide_navigation(std::string_view uri, bool main_frame) {
    // No frame of our own page ever loads anything: a frame could otherwise
    // show another document inside the window.
    if (!main_frame) return Navigation::Refuse;
    if (is_own_origin(uri)) return Navigation::Allow;
    // A download link to an object the page made itself (blob:zorvanta://localhost/…).
    if (auto parts = split_scheme(uri); parts && iequals(parts->first, "blob") &&
                                        is_own_origin(parts->second))
        return Navigation::Allow;
    // about:blank is refused too: the window would go blank and the page
    // would be gone.
    if (is_external_url_allowed(uri)) return Navigation::OpenExternally;
    return Navigation::Refuse;
}

namespace {

struct Resolved {
    std::string path;
    std::string error;
};

// realpath() of the parent folder plus the final name, following the final
// name only when it is a symbolic link.
Resolved resolve_file_path(std::string_view path) {
    if (path.empty()) return {{}, "path is empty"};
    if (path.find('\0') != std::string_view::npos) return {{}, "path contains a NUL character"};
    if (path.size() >= PATH_MAX) return {{}, "path is too long"};
    if (path.front() != '/') return {{}, "path must be absolute"};
    auto slash = path.rfind('/');
    std::string name(path.substr(slash + 1));
    std::string parent(slash == 0 ? std::string_view("/") : path.substr(0, slash));
    if (name.empty() || name == "." || name == "..") return {{}, "path names a folder, not a file"};

    char buf[PATH_MAX];
    if (!realpath(parent.c_str(), buf))
        return {{}, "folder cannot be resolved: " + std::string(std::strerror(errno))};
    std::string target = buf;
    if (target.back() != '/') target += '/';
    target += name;

    struct stat st {};
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (!realpath(target.c_str(), buf)) return {{}, "path is a symbolic link to nothing"};
        target = buf;
    }
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {{}, "path is a folder, not a file"};
        if (!S_ISREG(st.st_mode)) return {{}, "path is not a regular file"};
    }
    return {target, {}};
}

bool is_inside(const std::string& target, std::string_view folder) {
    if (folder.empty()) return false;
    char buf[PATH_MAX];
    std::string f(folder);
    if (!realpath(f.c_str(), buf)) return false;
    std::string root = buf;
    if (root.back() != '/') root += '/';
    return target.size() > root.size() && target.compare(0, root.size(), root) == 0;
}

}  // namespace

WriteTarget check_write_path(std::string_view path, std::string_view download_dir,
                             std::optional<std::string_view> dialog_path) {
    auto resolved = resolve_file_path(path);
    if (!resolved.error.empty()) return {false, {}, resolved.error};
    if (dialog_path) {
        auto chosen = resolve_file_path(*dialog_path);
        if (chosen.error.empty() && chosen.path == resolved.path)
            return {true, resolved.path, {}, true};
    }
    if (is_inside(resolved.path, download_dir)) return {true, resolved.path, {}};
    return {false, {}, "path is outside the allowed folders"};
}

std::string safe_file_name(std::string_view suggested) {
    auto slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos) suggested = suggested.substr(slash + 1);
    std::string name;
    for (char c : suggested) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7f) name += c;
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    if (name.empty() || name == "." || name == "..") return "download";
    return name;
}

std::string unique_path(std::string_view dir, std::string_view name,
                        const std::function<bool(const std::string&)>& exists) {
    std::string base(dir);
    if (base.empty() || base.back() != '/') base += '/';
    std::string first = base + std::string(name);
    if (!exists(first)) return first;
    auto dot = name.rfind('.');
    if (dot == 0 || dot == std::string_view::npos) dot = name.size();
    auto stem = name.substr(0, dot), ext = name.substr(dot);
    for (unsigned n = 1;; ++n) {
        std::string candidate =
            base + std::string(stem) + " (" + std::to_string(n) + ")" + std::string(ext);
        if (!exists(candidate)) return candidate;
    }
}

std::string about_json(const AboutInfo& info) {
    auto url = [](std::string_view u) { return is_external_url_allowed(u) ? u : std::string_view{}; };
    return "{\"version\":" + json_string(info.version) + ",\"makerName\":" + json_string(info.maker_name)
           + ",\"makerUrl\":" + json_string(url(info.maker_url))
           + ",\"donationUrl\":" + json_string(url(info.donation_url)) + "}";
}

std::vector<std::string> preferred_languages(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const auto& name : names) {
        if (name.empty() || name == "C" || name == "POSIX") continue;
        if (name.find_first_of(".@") != std::string::npos) continue;
        std::string tag;
        for (char c : name) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!letter && c != '_' && c != '-') { tag.clear(); break; }
            tag += c == '_' ? '-' : c;
        }
        if (tag.empty() || tag.front() == '-') continue;
        if (std::find(out.begin(), out.end(), tag) == out.end()) out.push_back(tag);
    }
    return out;
}

}  // namespace zv::policy
