/*
 * Decides which backups to delete or restore, how much free space is enough, and what the write
 * journal means, working on its arguments alone and touching no file. Journal records become text
 * through encode_record and come back through decode_journal, which trusts a record only when its
 * lengths and checksum agree. reconcile then compares the decoded records with the store's
 * content, and compact shortens them; both rest on history_of. What ties them together is a
 * record's `prev`: hashes, in value_hash's form, of what the write replaced.
 */
#include "store_rules.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

namespace zv::store {
namespace {

constexpr std::string_view kDailyPrefix = "localstorage-";
constexpr std::string_view kDailySuffix = ".sqlite";
constexpr std::string_view kMagic = "ZJ1";
// A compacted record lists one hash per earlier write of its key.
constexpr std::size_t kMaxHeader = 4u << 20;

// Splits at commas and skips empty parts, so an empty `joined` adds nothing and "a,,b" adds a and
// b.
void add_hashes(std::set<std::string>& to, std::string_view joined) {
    for (std::size_t s = 0; s <= joined.size();) {
        std::size_t e = joined.find(',', s);
        if (e == std::string_view::npos) e = joined.size();
        if (e > s) to.emplace(joined.substr(s, e - s));
        s = e + 1;
    }
}

// Takes the running hash, so several pieces can be chained. The bytes must be read as unsigned: a
// sign-extended char would change the high bits of the hash.
std::uint64_t fnv1a(std::uint64_t h, std::string_view bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}
constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ull;

std::string hex16(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

bool is_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string checksum(char kind, std::string_view key, std::string_view value, std::string_view prev) {
    std::uint64_t h = fnv1a(kFnvBasis, std::string_view(&kind, 1));
    h = fnv1a(h, prev);
    // The key's length marks where key and value meet; without it key "ab" with value "c" would
    // hash like key "a" with value "bc".
    h = fnv1a(h, std::to_string(key.size()));
    h = fnv1a(h, key);
    h = fnv1a(h, value);
    return hex16(h);
}

std::optional<std::size_t> to_size(std::string_view s) {
    // Twelve digits fit a 64-bit size, so the sum of two lengths in decode_journal cannot wrap
    // around.
    if (!is_digits(s) || s.size() > 12) return std::nullopt;
    std::size_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

}  // namespace

std::string daily_backup_name(std::string_view day) {
    return std::string(kDailyPrefix) + std::string(day) + std::string(kDailySuffix);
}

std::optional<std::string> backup_day(std::string_view name) {
    if (!name.starts_with(kDailyPrefix) || !name.ends_with(kDailySuffix)) return std::nullopt;
    std::string_view day = name.substr(kDailyPrefix.size(),
                                       name.size() - kDailyPrefix.size() - kDailySuffix.size());
    // Checks the shape only, not the calendar. Names with something after the suffix, such as
    // ".tmp" or "-wal", give nullopt and so never count as daily copies.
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
    // With keep 2 and the days 05 bad, 04 bad, 03 good, 02 good, the window has no good copy: 03
    // stays and 02 goes. The size check above keeps begin() + keep within the list.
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
                         // Equal times do occur: take_backups can link the copy of the start and
                         // the copy of the day to one file. The copy of the start then goes first,
                         // and among daily names the later day.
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

std::string value_hash(const std::optional<std::string>& value) {
    // No hex hash can equal this word, so a missing key stays distinct from one holding an empty
    // value.
    if (!value) return "absent";
    return hex16(fnv1a(kFnvBasis, *value));
}

// ZJ1 <S|D> <key length> <value length> <prev> <checksum>\n<key><value>\n
std::string encode_record(const Record& r) {
    // Key "a" with value "hi" gives "ZJ1 S 1 2 <prev> <checksum>", a line break, then "ahi" and a
    // line break. Key and value may hold any bytes because their lengths bound them, but `prev`
    // must have no space or line break, since the header is split at them.
    char kind = r.value ? 'S' : 'D';
    std::string_view value = r.value ? std::string_view(*r.value) : std::string_view();
    std::string out;
    out.reserve(r.key.size() + value.size() + 80);
    out += kMagic;
    out += ' ';
    out += kind;
    out += ' ' + std::to_string(r.key.size()) + ' ' + std::to_string(value.size()) + ' ' + r.prev +
           ' ' + checksum(kind, r.key, value, r.prev) + '\n';
    out += r.key;
    out += value;
    out += '\n';
    return out;
}

// Stops at the first record that does not hold up, such as one cut short by a crash, and ignores
// whatever follows it. `used` receives the length of the intact part, so a value below data.size()
// means a bad tail.
std::vector<Record> decode_journal(std::string_view data, std::size_t* used) {
    std::vector<Record> out;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t eol = data.find('\n', pos);
        if (eol == std::string_view::npos || eol - pos > kMaxHeader) break;
        std::string_view header = data.substr(pos, eol - pos);
        std::vector<std::string_view> f;
        // Empty fields are kept, so a record with an empty `prev` still has its six.
        for (std::size_t s = 0; s <= header.size();) {
            std::size_t e = header.find(' ', s);
            if (e == std::string_view::npos) e = header.size();
            f.push_back(header.substr(s, e - s));
            s = e + 1;
        }
        if (f.size() != 6 || f[0] != kMagic || (f[1] != "S" && f[1] != "D")) break;
        auto klen = to_size(f[2]), vlen = to_size(f[3]);
        if (!klen || !vlen) break;
        std::size_t body = eol + 1;
        // `eol` lies inside the data, so `body` is at most data.size() and the subtraction cannot
        // wrap.
        if (data.size() - body < *klen + *vlen + 1 || data[body + *klen + *vlen] != '\n') break;
        std::string_view key = data.substr(body, *klen), value = data.substr(body + *klen, *vlen);
        char kind = f[1][0];
        if (kind == 'D' && *vlen != 0) break;
        if (checksum(kind, key, value, f[4]) != f[5]) break;
        Record r{std::string(key), std::nullopt, std::string(f[4])};
        if (kind == 'S') r.value = std::string(value);
        out.push_back(std::move(r));
        pos = body + *klen + *vlen + 1;
    }
    if (used) *used = pos;
    return out;
}

namespace {

// Per key of a journal: the fingerprints of every value its writes replaced,
// and the position of its last record; `last` in journal order.
struct KeyHistory {
    std::map<std::string, std::set<std::string>> replaced;
    std::vector<std::size_t> last;
};

KeyHistory history_of(const std::vector<Record>& journal) {
    KeyHistory h;
    std::map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < journal.size(); ++i) {
        add_hashes(h.replaced[journal[i].key], journal[i].prev);
        last[journal[i].key] = i;
    }
    for (const auto& [key, i] : last) h.last.push_back(i);
    // The map yields keys alphabetically; sorting the positions brings back the order of the
    // writes.
    std::sort(h.last.begin(), h.last.end());
    return h;
}

}  // namespace

Reconciled reconcile(const std::vector<Record>& journal,
                     const std::map<std::string, std::string>& store, bool store_restored) {
    auto [replaced, order] = history_of(journal);
    Reconciled out;
    for (std::size_t i : order) {
        const Record& r = journal[i];
        auto found = store.find(r.key);
        std::optional<std::string> current;
        if (found != store.end()) current = found->second;
        if (current == r.value) continue;
        std::string current_hash = value_hash(current);
        // Suppose the journal replaced A with B, then B with C. A store holding A or B missed
        // writes and gets C. One holding D, which no write replaced, is taken as newer and left
        // alone, unless it was just restored from a backup.
        if (!store_restored && !replaced[r.key].count(current_hash)) continue;
        out.replay.push_back({r.key, r.value});
        // The kept record names only what the store holds now as replaced, so the next reconcile
        // replays it if the store still has that value.
        out.keep.push_back({r.key, r.value, current_hash});
    }
    return out;
}

std::vector<Record> compact(const std::vector<Record>& journal) {
    auto [replaced, order] = history_of(journal);
    std::vector<Record> out;
    for (std::size_t i : order) {
        std::string prev;
        // Joins the hashes of all the key's writes, which add_hashes splits again. Keeping just
        // the last `prev` would make reconcile take a store several writes behind for a newer one.
        for (const auto& h : replaced[journal[i].key]) prev += (prev.empty() ? "" : ",") + h;
        out.push_back({journal[i].key, journal[i].value, prev});
    }
    return out;
}

}  // namespace zv::store
