// Old passwords out of the data folder. The page hashes a plain password of
// an older version, and the user changes or removes passwords; the old text
// then still sits in the backups, in free pages of the store and of the
// copies. These run at start.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zv::store {

// The stored key of the profile list.
inline constexpr std::string_view kProfilesKey = "profiles";
// What an entry's hash becomes in a backup when its plain password has to go
// and the profile has no hash of its own any more (renamed or removed): it
// matches no password, so the copy never opens that profile unprotected.
inline constexpr std::string_view kWithdrawnHash = "withdrawn";

struct Secrets {
    std::set<std::string> plain;   // non-empty `pwd` fields
    std::set<std::string> hashes;  // non-empty `pwdHash` fields
};
// The password fields of a profile list as stored (JSON); empty when the
// text is no list.
Secrets list_secrets(std::string_view list_json);

// `old_json` with every plain password that `current_json` no longer holds
// replaced: the entry of the same name takes the current list's hash, or
// kWithdrawnHash when the current list has none for it. nullopt when there
// is nothing to replace or either text is no list.
std::optional<std::string> scrub_list(std::string_view old_json, std::string_view current_json);

// Whether the file holds any of `secrets` as UTF-8 or as UTF-16 (the store's
// encoding).
bool file_holds(const std::string& path, const std::set<std::string>& secrets);

// At a start on a store whose profile list is `current` (its JSON): finds
// the plain passwords the backups hold that the list no longer does, and
// writes every copy in `backups` that holds one afresh (one that cannot be
// rewritten is deleted). The store itself needs nothing: it zeroes freed
// pages and empties its log. Hashes of changed or removed passwords stay in
// older copies until rotation takes them. Returns what could not be done.
std::vector<std::string> scrub_passwords(const std::string& backups, const std::string& current);

}  // namespace zv::store
