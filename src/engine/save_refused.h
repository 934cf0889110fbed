#pragma once
// A save that found, under the store's lock, a reason to write nothing. The screens tell the user which one.
#include <stdexcept>
#include <string>

namespace corvelle::engine {

class SaveRefused : public std::runtime_error {
 public:
  enum class Reason {
    name_taken,       // a registration's name has a profile now (another copy registered it meanwhile)
    profile_changed,  // the profile a change was judged against is no longer the stored one
    key_replaced,     // the key file no longer holds the key in use: the store written could not be opened
    store_busy,       // another copy held the lock for longer than a save waits
  };
  SaveRefused(Reason reason, const std::string& what) : std::runtime_error(what), reason_(reason) {}
  Reason reason() const { return reason_; }

 private:
  Reason reason_;
};

}  // namespace corvelle::engine
