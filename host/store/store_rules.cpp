#include "store_rules.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

namespace zv::store {
namespace {

constexpr std::string_view kDailyPrefix = "localstorage-";
constexpr std::string_view kDailySuffix = ".sqlite";

bool is_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string daily_backup_name(std::string_view day) {
    return std::string(kDailyPrefix) + std::string(day) + std::string(kDailySuffix);
}

std::optional<std::string> backup_day(std::string_view name) {
    if (!name.starts_with(kDailyPrefix) || !name.ends_with(kDailySuffix)) return std::nullopt;
    std::string_view day = name.substr(kDailyPrefix.size(),
                                       name.size() - kDailyPrefix.size() - kDailySuffix.size());
    if (day.size() != 10 || day[4] != '-' || day[7] != '-' || !is_digits(day.substr(0, 4)) ||
        !is_digits(day.substr(5, 2)) || !is_digits(day.substr(8, 2)))
        return std::nullopt;
    return std::string(day);
}

std::vector<std::string> backups_to_delete(std::vector<DailyBackup> daily, std::size_t keep) {
    // ISO dates sort as text; newest first.
    std::sort(daily.begin(), daily.end(),
              [](const DailyBackup& a, const DailyBackup& b) { return a.day > b.day; });
    std::vector<std::string> out;
    if (daily.size() <= keep) return out;
    bool kept_good = std::any_of(daily.begin(), daily.begin() + keep,
                                 [](const DailyBackup& b) { return b.good; });
    for (std::size_t i = keep; i < daily.size(); ++i) {
        if (!kept_good && daily[i].good) {
            kept_good = true;  // the newest good one beyond the window stays
            continue;
        }
        out.push_back(daily[i].name);
    }
    return out;
}

std::vector<std::string> restore_order(std::vector<BackupCandidate> candidates) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const BackupCandidate& a, const BackupCandidate& b) {
                         if (a.mtime != b.mtime) return a.mtime > b.mtime;
                         bool a_last = a.name == kLastStartBackup, b_last = b.name == kLastStartBackup;
                         if (a_last != b_last) return a_last;
                         return a.name > b.name;
                     });
    std::vector<std::string> out;
    for (auto& c : candidates) out.push_back(std::move(c.name));
    return out;
}

std::string damaged_name(std::string_view file, std::string_view stamp) {
    return std::string(file) + ".damaged-" + std::string(stamp);
}

std::uint64_t required_free_space(std::uint64_t store_bytes) {
    return kStartFloor + 2 * store_bytes;
}

bool room_for_write(std::uint64_t free_bytes, std::uint64_t text_bytes) {
    return free_bytes >= kWriteFloor + 4 * text_bytes;
}

std::string human_bytes(std::uint64_t bytes) {
    char buf[32];
    if (bytes >= (1u << 20))
        std::snprintf(buf, sizeof buf, "%.1f MiB", double(bytes) / double(1u << 20));
    else if (bytes >= 1024)
        std::snprintf(buf, sizeof buf, "%.1f KiB", double(bytes) / 1024.0);
    else
        std::snprintf(buf, sizeof buf, "%llu B", static_cast<unsigned long long>(bytes));
    return buf;
}

}  // namespace zv::store
