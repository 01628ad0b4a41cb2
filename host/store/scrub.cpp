#include "scrub.hpp"

#include "files.hpp"
#include "backup_rules.hpp"
#include "json_text.hpp"
#include "store_files.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>

namespace zv::store {
namespace {

// A reader of the profile list's JSON, just enough for its entries' text
// fields: the engine's own JavaScript library cannot be started in the
// host's process before the web view without upsetting the engine's later
// start.
class ListReader {
public:
    struct Entry {
        std::size_t begin = 0, end = 0;  // the object's text, braces included
        std::map<std::string, std::string> text;  // its string members, decoded
        std::map<std::string, std::pair<std::size_t, std::size_t>> span;  // every member's value text
    };

    explicit ListReader(std::string_view s) : s_(s) {}

    // The list's entries (nullopt for one that is no object), or nullopt when
    // the text is no JSON list.
    std::optional<std::vector<std::optional<Entry>>> entries() {
        std::vector<std::optional<Entry>> out;
        ws();
        if (!eat('[')) return std::nullopt;
        ws();
        if (eat(']')) return end_ok() ? std::optional(out) : std::nullopt;
        for (;;) {
            ws();
            if (peek() == '{') {
                auto e = object();
                if (!e) return std::nullopt;
                out.push_back(std::move(e));
            } else {
                if (!value(nullptr)) return std::nullopt;
                out.push_back(std::nullopt);
            }
            ws();
            if (eat(',')) continue;
            if (eat(']')) break;
            return std::nullopt;
        }
        return end_ok() ? std::optional(out) : std::nullopt;
    }

private:
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    bool eat(char c) {
        if (peek() != c) return false;
        ++i_;
        return true;
    }
    void ws() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    bool end_ok() {
        ws();
        return i_ == s_.size();
    }
    static void put_utf8(std::string& out, std::uint32_t c) {
        char buf[8];
        out.append(buf, std::size_t(g_unichar_to_utf8(gunichar(c), buf)));
    }
    int hex4() {
        if (s_.size() - i_ < 4) return -1;
        int v = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s_[i_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= c - '0';
            else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
            else return -1;
        }
        return v;
    }
    bool string(std::string* out) {
        if (!eat('"')) return false;
        std::string v;
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') {
                if (out) *out = std::move(v);
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                v += c;
                continue;
            }
            if (i_ >= s_.size()) return false;
            char e = s_[i_++];
            switch (e) {
            case '"': v += '"'; break;
            case '\\': v += '\\'; break;
            case '/': v += '/'; break;
            case 'b': v += '\b'; break;
            case 'f': v += '\f'; break;
            case 'n': v += '\n'; break;
            case 'r': v += '\r'; break;
            case 't': v += '\t'; break;
            case 'u': {
                int u = hex4();
                if (u < 0) return false;
                std::uint32_t cp = std::uint32_t(u);
                if (u >= 0xd800 && u <= 0xdbff && s_.substr(i_, 2) == "\\u") {
                    std::size_t back = i_;
                    i_ += 2;
                    int lo = hex4();
                    if (lo >= 0xdc00 && lo <= 0xdfff) cp = 0x10000 + ((cp - 0xd800) << 10) + std::uint32_t(lo - 0xdc00);
                    else i_ = back;
                }
                if (cp >= 0xd800 && cp <= 0xdfff) cp = 0xfffd;
                put_utf8(v, cp);
                break;
            }
            default: return false;
            }
        }
        return false;
    }
    // Any value, skipped; a string's text goes to `text` when asked.
    bool value(std::string* text, int depth = 0) {
        if (depth > 64) return false;
        ws();
        char c = peek();
        if (c == '"') return string(text);
        if (c == '{' || c == '[') {
            char close = c == '{' ? '}' : ']';
            ++i_;
            ws();
            if (eat(close)) return true;
            for (;;) {
                ws();
                if (c == '{') {
                    if (!string(nullptr)) return false;
                    ws();
                    if (!eat(':')) return false;
                }
                if (!value(nullptr, depth + 1)) return false;
                ws();
                if (eat(',')) continue;
                return eat(close);
            }
        }
        std::size_t start = i_;
        while (i_ < s_.size() && std::strchr("+-.0123456789eEtruefalsn", s_[i_])) ++i_;
        std::string_view word = s_.substr(start, i_ - start);
        if (word.empty()) return false;
        return word == "true" || word == "false" || word == "null" || std::isdigit(static_cast<unsigned char>(word.back()));
    }
    std::optional<Entry> object() {
        Entry e;
        e.begin = i_;
        ++i_;  // '{'
        ws();
        if (!eat('}')) {
            for (;;) {
                ws();
                std::string key;
                if (!string(&key)) return std::nullopt;
                ws();
                if (!eat(':')) return std::nullopt;
                ws();
                std::size_t vb = i_;
                std::string text;
                bool is_text = peek() == '"';
                if (!value(&text)) return std::nullopt;
                e.span[key] = {vb, i_};
                if (is_text) e.text[key] = std::move(text);
                else e.text.erase(key);
                ws();
                if (eat(',')) continue;
                if (eat('}')) break;
                return std::nullopt;
            }
        }
        e.end = i_;
        return e;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

std::string field(const ListReader::Entry& e, const char* name) {
    auto it = e.text.find(name);
    return it == e.text.end() ? std::string() : it->second;
}

std::string utf16(const std::string& s) {
    glong n = 0;
    gunichar2* u = g_utf8_to_utf16(s.c_str(), glong(s.size()), nullptr, &n, nullptr);
    if (!u) return "";
    std::string out(reinterpret_cast<const char*>(u), std::size_t(n) * 2);
    g_free(u);
    return out;
}

// The profile list of a store or copy, or nullopt when it has none or cannot
// be read.
std::optional<std::string> read_list(const std::string& path) {
    auto check = check_store(path, true);
    if (check.state != State::Good) return std::nullopt;
    auto it = check.items.find(std::string(kProfilesKey));
    if (it == check.items.end()) return std::nullopt;
    return it->second;
}

// The copy written afresh with `list` as its profile list: a fresh file has
// no free pages that could still hold the old one.
std::optional<std::string> write_list(const std::string& path, const std::string& list) {
    auto check = check_store(path, true);
    if (check.state != State::Good) return "it cannot be read";
    check.items[std::string(kProfilesKey)] = list;
    return write_fresh_store(path, check.items, true);
}

// Every copy in the backups folder: the daily ones, the last start's, the
// state kept before a restore.
std::vector<std::string> copies(const std::string& backups) {
    std::vector<std::string> out;
    for (const auto& name : files::list_dir(backups)) {
        if (!name.ends_with(".sqlite")) continue;
        std::string path = files::join(backups, name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(path);
    }
    return out;
}

}  // namespace

Secrets list_secrets(std::string_view list_json) {
    Secrets out;
    auto list = ListReader(list_json).entries();
    if (!list) return out;
    for (const auto& e : *list) {
        if (!e) continue;
        if (auto p = field(*e, "pwd"); !p.empty()) out.plain.insert(p);
        if (auto h = field(*e, "pwdHash"); !h.empty()) out.hashes.insert(h);
    }
    return out;
}

std::optional<std::string> scrub_list(std::string_view old_json, std::string_view current_json) {
    auto old = ListReader(old_json).entries();
    auto cur = ListReader(current_json).entries();
    if (!old || !cur) return std::nullopt;
    std::set<std::string> kept;
    for (const auto& c : *cur)
        if (c) kept.insert(field(*c, "pwd"));
    // Each entry to change is rebuilt in place; the rest of the text stays
    // byte for byte.
    std::string out;
    std::size_t copied = 0;
    for (const auto& e : *old) {
        if (!e) continue;
        std::string pwd = field(*e, "pwd");
        if (pwd.empty() || kept.count(pwd)) continue;
        std::string hash(kWithdrawnHash);
        std::string name = field(*e, "name");
        for (const auto& c : *cur)
            if (c && c->text.count("name") && field(*c, "name") == name && !field(*c, "pwdHash").empty()) {
                hash = field(*c, "pwdHash");
                break;
            }
        std::string body = "{";
        for (const auto& [key, span] : e->span) {
            if (key == "pwd" || key == "pwdHash") continue;
            if (body.size() > 1) body += ',';
            body += policy::json_string(key) + ":" + std::string(old_json.substr(span.first, span.second - span.first));
        }
        if (body.size() > 1) body += ',';
        body += "\"pwd\":\"\",\"pwdHash\":" + policy::json_string(hash) + "}";
        out += old_json.substr(copied, e->begin - copied);
        out += body;
        copied = e->end;
    }
    if (copied == 0) return std::nullopt;
    out += old_json.substr(copied);
    return out;
}

bool file_holds(const std::string& path, const std::set<std::string>& secrets) {
    gchar* raw = nullptr;
    gsize length = 0;
    if (secrets.empty() || !g_file_get_contents(path.c_str(), &raw, &length, nullptr)) return false;
    std::string_view bytes(raw, length);
    bool found = false;
    for (const auto& s : secrets) {
        std::string wide = utf16(s);
        if (bytes.find(s) != std::string_view::npos || (!wide.empty() && bytes.find(wide) != std::string_view::npos)) {
            found = true;
            break;
        }
    }
    g_free(raw);
    return found;
}

std::vector<std::string> scrub_passwords(const std::string& backups, const std::string& current) {
    std::vector<std::string> problems;
    Secrets now = list_secrets(current);
    std::set<std::string> stale_plain;
    std::vector<std::pair<std::string, std::string>> lists;  // copy, its list
    for (const auto& path : copies(backups)) {
        auto list = read_list(path);
        if (!list) continue;
        Secrets old = list_secrets(*list);
        for (const auto& p : old.plain)
            if (!now.plain.count(p)) stale_plain.insert(p);
        lists.emplace_back(path, *list);
    }

    if (stale_plain.empty()) return problems;
    for (const auto& [path, list] : lists) {
        auto scrubbed = scrub_list(list, current);
        if (!scrubbed) continue;
        auto error = write_list(path, *scrubbed);
        if (!error && file_holds(path, stale_plain)) error = "an old password is still in it";
        if (!error) continue;
        // A copy that keeps an old password goes: the copy of this start,
        // taken from the store as it is now, holds none.
        if (g_unlink(path.c_str()) != 0)
            problems.push_back("cannot remove " + path + ", which holds an old password: " + *error);
        for (const char* suffix : {"-journal", "-wal", "-shm"}) g_unlink((path + suffix).c_str());
    }
    files::sync_dir(backups);
    return problems;
}

}  // namespace zv::store
