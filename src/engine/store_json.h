#pragma once
// The user store's plaintext: reading it as the other copies of the wallet read it, and writing it
// byte for byte as they write it (Python's json.dumps with its default options), so both can share
// one file.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/user_record.h"

namespace corvelle::engine {

// JSON text as Python's json.dumps writes it by default: members in their order, ", " and ": "
// separators, no line breaks, everything outside printable ASCII as \u escapes (lower-case hex,
// surrogate pairs beyond the Basic Multilingual Plane), short escapes for \" \\ \n \r \t \b \f.
// Throws std::runtime_error for what cannot be written back exactly: a fractional number, text that
// is not UTF-8, nesting deeper than Python would write.
std::string dumps_python(const nlohmann::ordered_json& value);

// How far a readable plaintext is from the expected {"registered_user": {...}}.
enum class StoreShape {
  expected,           // exactly one member "registered_user" holding an object
  not_json,           // not JSON at all: read as an empty store
  no_profiles,        // an object without "registered_user": read as an empty store
  extra_members,      // "registered_user" plus other members, which a save would drop
};

struct StoreContent {
  nlohmann::ordered_json profiles = nlohmann::ordered_json::object();  // the "registered_user" object
  StoreShape shape = StoreShape::expected;
};

// Reads a decrypted store. Throws std::runtime_error (never quoting the text) when the plaintext is
// not UTF-8, is JSON but not an object, or has a "registered_user" that is not an object.
StoreContent parse_store(std::string_view plaintext);

// Why a store of this shape must not be overwritten, or nullptr when a save may replace it.
const char* unsafe_to_replace(StoreShape shape);

// The text member `member` of one stored profile. Throws std::runtime_error when the profile is not an
// object or the member is missing or not a text.
const std::string& profile_text(const nlohmann::ordered_json& profile, const char* member);

// The profiles as records. Throws std::runtime_error when a profile is not an object or lacks one of
// the text members "password", "mnemonic", "private_key", "address".
UserMap to_user_map(const nlohmann::ordered_json& profiles);

// A profile as the store holds it: the four texts, then "tokens" as an empty object.
nlohmann::ordered_json to_json(const UserRecord& record);

// Adds or replaces each given profile in `profiles` (a replaced profile keeps its place).
void merge_profiles(nlohmann::ordered_json& profiles, const UserMap& given);

// The whole plaintext of a store holding `profiles`.
std::string store_text(const nlohmann::ordered_json& profiles);

}  // namespace corvelle::engine
