#include "backup_rules.hpp"
#include "json_text.hpp"

#include <algorithm>

namespace zv::backups {
namespace {

constexpr std::string_view kPrefix = "localstorage-";
constexpr std::string_view kSuffix = ".sqlite";
constexpr std::string_view kLastStart = "localstorage-last-start.sqlite";
constexpr std::string_view kLastClose = "localstorage-last-close.sqlite";
constexpr std::string_view kBefore = "localstorage-before-restore-";
constexpr std::string_view kBeforeMove = "localstorage-before-move-";
constexpr std::string_view kBeforeImport = "localstorage-before-import-";

bool digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// YYYY-MM-DD, and with `time` also -HHMMSS.
bool is_stamp(std::string_view s, bool time) {
    if (s.size() != (time ? 17u : 10u)) return false;
    if (s[4] != '-' || s[7] != '-' || !digits(s.substr(0, 4)) || !digits(s.substr(5, 2)) ||
        !digits(s.substr(8, 2)))
        return false;
    return !time || (s[10] == '-' && digits(s.substr(11, 6)));
}

}  // namespace

std::optional<Kind> kind_of(std::string_view name) {
    if (name == kLastStart) return Kind::LastStart;
    if (name == kLastClose) return Kind::LastClose;
    if (!name.ends_with(kSuffix)) return std::nullopt;
    std::string_view core = name.substr(0, name.size() - kSuffix.size());
    if (core.starts_with(kBefore) && is_stamp(core.substr(kBefore.size()), true)) return Kind::BeforeRestore;
    if (core.starts_with(kBeforeMove) && is_stamp(core.substr(kBeforeMove.size()), true)) return Kind::BeforeMove;
    if (core.starts_with(kBeforeImport) && is_stamp(core.substr(kBeforeImport.size()), true))
        return Kind::BeforeImport;
    if (core.starts_with(kPrefix) && is_stamp(core.substr(kPrefix.size()), false)) return Kind::Daily;
    return std::nullopt;
}

std::string_view kind_name(Kind kind) {
    switch (kind) {
    case Kind::LastStart: return "lastStart";
    case Kind::LastClose: return "lastClose";
    case Kind::Daily: return "daily";
    case Kind::BeforeRestore: return "beforeRestore";
    case Kind::BeforeMove: return "beforeMove";
    case Kind::BeforeImport: return "beforeImport";
    }
    return "";
}

std::string before_restore_name(std::string_view stamp) {
    return std::string(kBefore) + std::string(stamp) + std::string(kSuffix);
}

std::string before_move_name(std::string_view stamp) {
    return std::string(kBeforeMove) + std::string(stamp) + std::string(kSuffix);
}

namespace {
std::vector<std::string> oldest_of_kind(std::vector<std::string> names, Kind kind, std::size_t keep) {
    std::erase_if(names, [kind](const std::string& n) { return kind_of(n) != kind; });
    // The stamps sort as text.
    std::sort(names.begin(), names.end(), std::greater<>());
    if (names.size() <= keep) return {};
    return {names.begin() + std::ptrdiff_t(keep), names.end()};
}
}  // namespace

std::vector<std::string> before_restore_to_delete(std::vector<std::string> names, std::size_t keep) {
    return oldest_of_kind(std::move(names), Kind::BeforeRestore, keep);
}

std::string before_import_name(std::string_view stamp) {
    return std::string(kBeforeImport) + std::string(stamp) + std::string(kSuffix);
}

std::vector<std::string> before_import_to_delete(std::vector<std::string> names, std::size_t keep) {
    return oldest_of_kind(std::move(names), Kind::BeforeImport, keep);
}

std::vector<Entry> newest_first(std::vector<Entry> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.mtime != b.mtime) return a.mtime > b.mtime;
        if ((a.kind == Kind::LastStart) != (b.kind == Kind::LastStart)) return a.kind == Kind::LastStart;
        return a.name > b.name;
    });
    return entries;
}

std::string list_json(std::string_view folder, const std::vector<Entry>& entries) {
    using policy::json_string;
    std::string out = "{\"folder\":" + json_string(folder) + ",\"backups\":[";
    bool first = true;
    for (const auto& e : entries) {
        if (!first) out += ",";
        first = false;
        out += "{\"name\":" + json_string(e.name) + ",\"kind\":" + json_string(kind_name(e.kind)) +
               ",\"size\":" + std::to_string(e.size) + ",\"mtime\":" + std::to_string(e.mtime) + "}";
    }
    return out + "]}";
}

}  // namespace zv::backups
