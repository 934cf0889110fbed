#pragma once
// A store of two profiles and the exact text Python's json.dumps writes for it: a user name with
// spaces at both ends, a letter outside ASCII and one beyond the Basic Multilingual Plane, and a
// password that needs every kind of escape.
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/user_record.h"
#include "support/plain_text.h"

namespace corvelle::test {

inline const engine::UserRecord kFox{"p\"w\\d\n\t\x01\x7f\xe2\x82\xac", "abandon ability able",
                                     "0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318",
                                     "0x2c7536E3605D9C16a7a3D7b1898e529396a65c23"};
inline const engine::UserRecord kBob{"hunter2", "zoo zoo wrong", "0x" + std::string(64, '1'),
                                     "0x" + std::string(40, 'a')};
inline const std::string kFoxName = " Zo\xc3\xab \xf0\x9f\xa6\x8a ";

inline const std::string kTwoProfiles =
    R"({"registered_user": {" Zo\u00eb \ud83e\udd8a ": {"password": "p\"w\\d\n\t\u0001\u007f\u20ac", )"
    R"("mnemonic": "abandon ability able", )"
    R"("private_key": "0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318", )"
    R"("address": "0x2c7536E3605D9C16a7a3D7b1898e529396a65c23", "tokens": {}}, )"
    R"("bob": {"password": "hunter2", "mnemonic": "zoo zoo wrong", )"
    R"("private_key": "0x1111111111111111111111111111111111111111111111111111111111111111", )"
    R"("address": "0xaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "tokens": {}}}})";

inline engine::UserMap users(std::initializer_list<std::pair<std::string, engine::UserRecord>> list) {
  engine::UserMap m;
  for (const auto& [name, record] : list) m.put(name, record);
  return m;
}

inline engine::UserMap two_profiles() { return users({{kFoxName, kFox}, {"bob", kBob}}); }

}  // namespace corvelle::test
