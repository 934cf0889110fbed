#pragma once
// One profile of the user store and the map of profiles by user name.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crypto/secret_text.h"

namespace corvelle::engine {

// The stored members of a profile besides "tokens", which is always an empty object.
struct UserRecord {
  crypto::SecretText password;
  crypto::SecretText mnemonic;
  crypto::SecretText private_key;
  std::string address;

  bool operator==(const UserRecord&) const = default;
};

// User name -> profile, in the order names were first added; replacing a profile keeps its place,
// as the store keeps it in the file. Names of incomplete stored profiles are kept apart: nobody can
// sign in with them, and nobody may register their name again.
class UserMap {
 public:
  using Entry = std::pair<std::string, UserRecord>;

  // Replaces the profile of `name` in place, or adds it at the end.
  void put(const std::string& name, UserRecord record) {
    for (auto& [n, r] : entries_) {
      if (n == name) {
        r = std::move(record);
        return;
      }
    }
    entries_.emplace_back(name, std::move(record));
  }
  void put_incomplete(const std::string& name) { incomplete_.push_back(name); }
  const UserRecord* find(std::string_view name) const {
    for (const auto& [n, r] : entries_)
      if (n == name) return &r;
    return nullptr;
  }
  // Whether any stored profile, complete or not, carries the name.
  bool contains(std::string_view name) const {
    for (const auto& n : incomplete_)
      if (n == name) return true;
    return find(name) != nullptr;
  }
  // The complete profiles (what iteration visits).
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty() && incomplete_.empty(); }
  const std::vector<std::string>& incomplete() const { return incomplete_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  bool operator==(const UserMap&) const = default;

 private:
  std::vector<Entry> entries_;
  std::vector<std::string> incomplete_;
};

}  // namespace corvelle::engine
