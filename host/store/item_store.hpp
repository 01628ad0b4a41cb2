// The program's own store of the page's items (key → text, exactly what the
// page writes): one SQLite file in the data folder, in write-ahead mode with
// a log the store folds back itself and keeps small, freed pages zeroed, and
// every write committed and synced before it returns. No GTK: the tests run
// it on temporary folders. The layout is written in docs/data-store.md.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zv::store {

// The store's file in the data folder, and its one table.
inline constexpr std::string_view kStoreFileName = "budget.sqlite";
inline constexpr const char* kItemsTable = "items";
// The log is folded back into the store once it holds this many pages (of
// 4 KiB), and cut back to the limit after that.
inline constexpr int kCheckpointPages = 256;
inline constexpr std::int64_t kLogLimitBytes = 4 << 20;

class ItemStore {
public:
    ItemStore() = default;
    ~ItemStore() { close(); }
    ItemStore(const ItemStore&) = delete;
    ItemStore& operator=(const ItemStore&) = delete;

    // Opens the store at `path`, making it (and its table) when there is
    // none. nullopt, or why not. A `copy` (a backup) is kept in rollback
    // mode: one file, nothing beside it.
    std::optional<std::string> open(const std::string& path, bool copy = false);
    // Folds and empties the log, then lets go of the file.
    void close();
    bool is_open() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }

    std::optional<std::string> read_all(std::map<std::string, std::string>& out) const;
    // Every key with the size of its value in bytes, and one value (nullopt
    // when absent), for a page that is handed a part of the store at first.
    std::optional<std::string> sizes(std::map<std::string, std::size_t>& out) const;
    std::optional<std::string> get(const std::string& key, std::optional<std::string>& out) const;
    // A write or removal, committed and synced when it returns nullopt.
    std::optional<std::string> put(const std::string& key, const std::string& value);
    std::optional<std::string> remove(const std::string& key);
    // Many at once, in one transaction: all of them or none.
    std::optional<std::string> put_all(const std::map<std::string, std::string>& items);

    // Folds the whole log into the store and empties it.
    std::optional<std::string> checkpoint();

private:
    std::optional<std::string> exec(const char* sql);
    std::optional<std::string> error(std::string_view what) const;

    sqlite3* db_ = nullptr;
    std::string path_;
};

// A value as older versions kept large texts in the engine's store
// ("zc1:" and raw deflate in base64) as its plain text; nullopt when `raw`
// is not in that form or does not inflate to a JSON text.
std::optional<std::string> plain_of_compact(std::string_view raw);

// Writes `items` into a fresh store at `path` (replacing a file there only
// once it is whole and synced) and reads it back: nullopt when every value
// reads back equal, else why not.
std::optional<std::string> write_fresh_store(const std::string& path,
                                             const std::map<std::string, std::string>& items, bool copy = false);

}  // namespace zv::store
