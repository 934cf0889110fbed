#pragma once
// The user store's plaintext: reading it as the other copies of the wallet read it, and writing it
// byte for byte as they write it (Python's json.dumps with its default options), so both can share
// one file.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/secret_text.h"
#include "engine/user_record.h"

namespace corvelle::engine {

// The store's JSON as read: ordered like the file, every text and every container buffer wiped when
// it goes (the store holds every user's password, phrase and key).
using StoreJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, crypto::SecretString, bool, std::int64_t,
                                       std::uint64_t, double, crypto::WipingAllocator>;

// JSON text as Python's json.dumps writes it by default: members in their order, ", " and ": "
// separators, no line breaks, everything outside printable ASCII as \u escapes (lower-case hex,
// surrogate pairs beyond the Basic Multilingual Plane), short escapes for \" \\ \n \r \t \b \f.
// Throws std::runtime_error for what cannot be written back exactly: a fractional number, text that
// is not UTF-8, nesting deeper than Python would write.
std::string dumps_python(const nlohmann::ordered_json& value);
crypto::SecretText dumps_python(const StoreJson& value);

// How far a readable plaintext is from the expected {"registered_user": {...}}.
enum class StoreShape {
  expected,           // exactly one member "registered_user" holding an object
  not_json,           // not JSON at all: read as an empty store
  no_profiles,        // an object without "registered_user": read as an empty store
  extra_members,      // "registered_user" plus other members, which a save would drop
};

struct StoreContent {
  StoreJson profiles = StoreJson::object();  // the "registered_user" object
  StoreShape shape = StoreShape::expected;
};

// Reads a decrypted store. Throws std::runtime_error (never quoting the text) when the plaintext is
// not UTF-8, is JSON but not an object, has a "registered_user" that is not an object, or nests
// deeper than a store could be written back. The reader writes every text straight into wiped
// storage: no copy of a secret is left behind in freed memory.
StoreContent parse_store(std::string_view plaintext);

// Why a store of this shape must not be overwritten, or nullptr when a save may replace it.
const char* unsafe_to_replace(StoreShape shape);

// The text member `member` of one stored profile. Throws std::runtime_error when the profile is not an
// object or the member is missing or not a text.
std::string_view profile_text(const StoreJson& profile, const char* member);

// Replaces the text member `member` of one stored profile (an object) where it stands; every other member stays
// exactly as it is.
void set_profile_text(StoreJson& profile, const char* member, std::string_view text);

// The profile as a record, or nothing when it is incomplete: not an object, or one of the text
// members "password", "mnemonic", "private_key", "address" is missing or not a text.
std::optional<UserRecord> to_user_record(const StoreJson& profile);

// The profiles as records; incomplete ones are only named (they cannot be used, and nobody else
// may take their name).
UserMap to_user_map(const StoreJson& profiles);

// A profile as the store holds it: the four texts, then "tokens" as an empty object.
StoreJson to_json(const UserRecord& record);

// Adds or replaces each given profile in `profiles` (a replaced profile keeps its place).
void merge_profiles(StoreJson& profiles, const UserMap& given);

// The whole plaintext of a store holding `profiles`.
crypto::SecretText store_text(const StoreJson& profiles);

}  // namespace corvelle::engine
