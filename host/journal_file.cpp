#include "journal_file.hpp"

#include "files.hpp"
#include "policy.hpp"
#include "store_files.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

namespace zv::store {

Journal::Journal(JournalPaths paths) : paths_(std::move(paths)) {}

Journal::~Journal() {
    if (fd_ >= 0) ::close(fd_);
}

// Written whole under a temporary name and then named, so a crash leaves
// either the old or the new journal.
bool Journal::rewrite(const std::vector<Record>& records) {
    if (records.empty()) {
        if (g_unlink(paths_.journal.c_str()) != 0 && errno != ENOENT) return false;
        files::sync_dir(paths_.data_dir);
        return true;
    }
    std::string tmp = paths_.journal + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::string bytes;
    for (const auto& r : records) bytes += encode_record(r);
    bool ok = files::write_all(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    if (ok) ok = ::rename(tmp.c_str(), paths_.journal.c_str()) == 0;
    if (!ok) g_unlink(tmp.c_str());
    else files::sync_dir(paths_.data_dir);
    return ok;
}

void Journal::begin(const std::optional<std::map<std::string, std::string>>& store, bool store_restored) {
    g_unlink((paths_.journal + ".tmp").c_str());
    gchar* raw = nullptr;
    gsize length = 0;
    std::vector<Record> records;
    if (g_file_get_contents(paths_.journal.c_str(), &raw, &length, nullptr)) {
        records = decode_journal(std::string_view(raw, length));
        g_free(raw);
    }
    if (!store) {
        // Nothing is known of the store: the journal stays as it is and the
        // chain goes on from its last records.
        for (const auto& r : records) known_[r.key] = value_hash(r.value);
        return;
    }
    for (const auto& [key, value] : *store) known_[key] = value_hash(value);
    if (records.empty()) return;
    Reconciled done = reconcile(records, *store, store_restored);
    // Without the rewrite the old journal stays; replaying it again is safe.
    rewrite(done.keep);
    for (const auto& r : done.replay) known_[r.key] = value_hash(r.value);
    replay_ = std::move(done.replay);
}

std::string Journal::first_load_script(const std::optional<Notice>& notice) const {
    if (loaded_ || (replay_.empty() && !notice)) return "";
    using policy::json_string;
    std::string s = "(() => {\n  'use strict';\n  const entries = [\n";
    for (const auto& r : replay_)
        s += "    [" + json_string(r.key) + ", " + (r.value ? json_string(*r.value) : std::string("null")) + "],\n";
    s += "  ];\n"
         "  try {\n"
         "    for (const [k, v] of entries) {\n"
         "      if (v === null) localStorage.removeItem(k); else localStorage.setItem(k, v);\n"
         "    }\n"
         "  } catch (e) { /* kept in the journal: the next start tries again */ }\n";
    if (notice) {
        s += "  Object.defineProperty(window, '__zorvantaStoreNotice', { value: Object.freeze({ kind: " +
             json_string(notice->kind) + ", damaged: " + json_string(notice->damaged) +
             ", backup: " + json_string(notice->backup) + ", taken: " + json_string(notice->taken) +
             ", backups: " + json_string(notice->backups) + " }) });\n";
    }
    s += "})();\n";
    return s;
}

// Folds the journal while running; on any failure the long one stays, which
// is only bigger, not wrong.
void Journal::compact_if_large() {
    if (size_ < compact_at_) return;
    gchar* raw = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(paths_.journal.c_str(), &raw, &length, nullptr)) return;
    auto records = compact(decode_journal(std::string_view(raw, length)));
    g_free(raw);
    if (!rewrite(records)) return;
    ::close(fd_);
    fd_ = -1;  // reopened on the new file at the next write
}

std::optional<std::string> Journal::append(const std::string& bytes) {
    if (fd_ < 0) {
        bool created = ::access(paths_.journal.c_str(), F_OK) != 0;
        fd_ = ::open(paths_.journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return "cannot open the journal " + paths_.journal + ": " + files::error_text(errno);
        struct stat st {};
        size_ = ::fstat(fd_, &st) == 0 ? st.st_size : 0;
        if (created) files::sync_dir(paths_.data_dir);
    }
    if (files::write_all(fd_, bytes) && ::fdatasync(fd_) == 0) {
        size_ += off_t(bytes.size());
        compact_if_large();
        return std::nullopt;
    }
    std::string why = files::error_text(errno);
    // A record cut short would hide every later one from the next start.
    if (::ftruncate(fd_, size_) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
    return "cannot write the journal " + paths_.journal + ": " + why;
}

// A store the engine accepts writes for but cannot keep them in.
std::optional<std::string> Journal::store_problem(std::size_t text_bytes) const {
    const std::string& dir = files::exists(paths_.store_dir) ? paths_.store_dir : paths_.data_dir;
    if (auto part = unwritable_part(paths_.store_dir, paths_.store_file))
        return "the storage " + part->path + " is read-only";
    struct statvfs fs {};
    if (::statvfs(dir.c_str(), &fs) == 0) {
        std::uint64_t free_bytes = std::uint64_t(fs.f_bavail) * fs.f_frsize;
        if (!room_for_write(free_bytes, text_bytes))
            return "the disk holding " + dir + " is full: " + human_bytes(free_bytes) + " free";
    }
    return std::nullopt;
}

std::optional<std::string> Journal::write(const std::string& key, const std::optional<std::string>& value,
                                          const std::optional<std::string>& page_prev) {
    Record record{key, value, {}};
    // What the page saw is what its value was built on. The host's own idea
    // differs when the engine showed the page another store than the one on
    // disk (a store it could not open reads as empty): such a value must
    // never be put back over the real one.
    auto known = known_.find(key);
    record.prev = page_prev ? *page_prev : known != known_.end() ? known->second : value_hash(std::nullopt);
    // The page's store holds the new value whether or not the record is
    // written, so the chain follows it either way.
    known_[key] = value_hash(value);
    auto problem = append(encode_record(record));
    if (!problem) problem = store_problem(value ? value->size() : 0);
    return problem;
}

}  // namespace zv::store
