#include "net/curl_library.h"

#include <dlfcn.h>

#include <system_error>

namespace corvelle::net {
namespace {

// dlerror's text for the last failure, or `fallback` when it has none.
std::string last_dl_error(const char* fallback) {
  const char* text = dlerror();
  return text ? std::string(text) : std::string(fallback);
}

// Looks `name` up in `library` into `slot`; false (and `error` set) when the library lacks it.
template <typename Function>
bool resolve(void* library, const char* name, Function& slot, std::string& error) {
  dlerror();
  void* address = dlsym(library, name);
  if (!address) {
    error = last_dl_error(name);
    return false;
  }
  slot = reinterpret_cast<Function>(address);
  return true;
}

}  // namespace

CurlLibrary::CurlLibrary(std::string file_name) : file_name_(std::move(file_name)) {}

CurlLibrary::~CurlLibrary() { wait(); }

void CurlLibrary::start_loading() noexcept {
  std::lock_guard guard(thread_mutex_);
  if (loader_.joinable() || loadings_.load() > 0) return;
  try {
    loader_ = std::thread([this] { std::call_once(once_, [this] { load(); }); });
  } catch (const std::system_error&) {
    // No thread: the first use loads.
  }
}

void CurlLibrary::wait() noexcept {
  std::lock_guard guard(thread_mutex_);
  if (loader_.joinable()) loader_.join();
}

const CurlApi& CurlLibrary::api() {
  std::call_once(once_, [this] { load(); });
  if (!usable_) throw CurlUnavailable(error_.empty() ? "cannot load " + file_name_ : error_);
  return api_;
}

// Runs once, inside the once flag: nothing can read api_ or error_ before it returns.
void CurlLibrary::load() noexcept {
  loadings_.fetch_add(1);
  try {
    std::string reason;
    // Every symbol bound now, on this thread, rather than at the first call of each function.
    void* library = dlopen(file_name_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      error_ = "cannot load " + file_name_ + ": " + last_dl_error("unknown failure");
      return;
    }
    CurlApi api;
    const bool complete =
        resolve(library, "curl_global_init", api.global_init, reason) &&
        resolve(library, "curl_easy_init", api.easy_init, reason) &&
        resolve(library, "curl_easy_setopt", api.easy_setopt, reason) &&
        resolve(library, "curl_easy_perform", api.easy_perform, reason) &&
        resolve(library, "curl_easy_getinfo", api.easy_getinfo, reason) &&
        resolve(library, "curl_easy_reset", api.easy_reset, reason) &&
        resolve(library, "curl_easy_cleanup", api.easy_cleanup, reason) &&
        resolve(library, "curl_easy_strerror", api.easy_strerror, reason) &&
        resolve(library, "curl_easy_escape", api.easy_escape, reason) &&
        resolve(library, "curl_free", api.free, reason) &&
        resolve(library, "curl_share_init", api.share_init, reason) &&
        resolve(library, "curl_share_setopt", api.share_setopt, reason) &&
        resolve(library, "curl_share_cleanup", api.share_cleanup, reason) &&
        resolve(library, "curl_slist_append", api.slist_append, reason) &&
        resolve(library, "curl_slist_free_all", api.slist_free_all, reason) &&
        resolve(library, "curl_url", api.url, reason) &&
        resolve(library, "curl_url_set", api.url_set, reason) &&
        resolve(library, "curl_url_get", api.url_get, reason) &&
        resolve(library, "curl_url_cleanup", api.url_cleanup, reason);
    if (!complete) {
      error_ = "cannot load " + file_name_ + ": " + reason;
      dlclose(library);
      return;
    }
    // Once per process, before any other call into the library.
    if (const CURLcode code = api.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
      error_ = "cannot start " + file_name_ + ": " + api.easy_strerror(code);
      return;
    }
    api_ = api;
    usable_ = true;
  } catch (...) {
    // Only building the texts above can throw (no memory); the library counts as not loaded.
  }
}

CurlLibrary& curl_library() {
  static CurlLibrary* const library = new CurlLibrary(CORVELLE_CURL_LIBRARY);
  return *library;
}

}  // namespace corvelle::net
