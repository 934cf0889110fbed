#pragma once
// Texts that are secrets (passwords, recovery phrases, private keys in hex, a decrypted user store):
// their storage is overwritten before it is given back, so a secret does not stay behind in freed
// memory once the code that needed it is done.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "crypto/secret.h"

namespace corvelle::crypto {

// Hands out memory as std::allocator does and overwrites it when it comes back. Every container
// that holds secret texts (strings, the vectors of a parsed store) allocates through it, so each
// reallocation wipes the old buffer too.
template <class T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    wipe(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(p), n * sizeof(T)));
    std::allocator<T>().deallocate(p, n);
  }

  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

// A string whose heap buffers are wiped. Its short-string buffer lives inside the object; SecretText
// keeps its text out of it and wipes it besides.
using SecretString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// One secret text. Made from any text (the source is the caller's to wipe); read through view(). It
// has no conversion to std::string and no stream output, so a secret is copied into ordinary memory,
// or printed, only where someone writes view() on purpose.
class SecretText {
 public:
  SecretText() { text_.reserve(kHeapCapacity); }
  SecretText(std::string_view text) : SecretText() { text_.assign(text.data(), text.size()); }
  SecretText(const char* text) : SecretText(std::string_view(text)) {}
  SecretText(const std::string& text) : SecretText(std::string_view(text)) {}
  SecretText(const SecretText& other) : SecretText(other.view()) {}
  SecretText(SecretText&& other) noexcept : SecretText() { text_.swap(other.text_); }
  SecretText& operator=(const SecretText& other) {
    if (this != &other) text_.assign(other.text_.data(), other.text_.size());
    return *this;
  }
  SecretText& operator=(SecretText&& other) noexcept {
    text_.swap(other.text_);
    return *this;
  }
  ~SecretText() { wipe_buffer(); }

  std::string_view view() const { return {text_.data(), text_.size()}; }
  const char* c_str() const { return text_.c_str(); }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  // For code that writes a secret in place (decryption, the store's writer).
  SecretString& buffer() { return text_; }
  // Overwrites the text and empties it; the buffer stays for reuse.
  void clear() {
    wipe_buffer();
    text_.clear();
  }

  // In constant time (secrets_equal): whatever a secret is compared with, the time taken tells nothing
  // of how much of it matched.
  friend bool operator==(const SecretText& a, const SecretText& b) { return secrets_equal(a.view(), b.view()); }
  friend bool operator==(const SecretText& a, std::string_view b) { return secrets_equal(a.view(), b); }
  friend bool operator==(const SecretText& a, const std::string& b) { return secrets_equal(a.view(), b); }
  friend bool operator==(const SecretText& a, const char* b) { return secrets_equal(a.view(), b); }

 private:
  // Beyond the short-string buffer of every standard library in use, so the text lives on the heap.
  static constexpr std::size_t kHeapCapacity = 32;

  void wipe_buffer() {
    wipe(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text_.data()), text_.capacity()));
  }

  SecretString text_;
};

}  // namespace corvelle::crypto
