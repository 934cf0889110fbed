#pragma once
// libcurl, loaded when the program runs instead of by the dynamic loader at exec.
//
// libcurl and the ~25 libraries it pulls in (TLS, compression, name lookup, ...) take tens of
// milliseconds to load and relocate. Loaded at exec, that time comes before main() and so before the
// window; loaded here, it runs on a thread of its own while Tk starts, and the first request finds
// the library ready. Every other part of the program calls libcurl through `curl()`; only libcurl's
// headers are used at build time.
//
// `curl()` loads the library on first use if nothing has started it yet; callers from any number of
// threads wait for one and the same loading. curl_global_init runs exactly once, after the functions
// are resolved and before anything else may call them. A library that cannot be loaded, lacks a
// function or does not start gives CurlUnavailable ("cannot load libcurl.so.4: <reason>") on every use;
// the loading is not tried again.
#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace corvelle::net {

// The functions of libcurl the program calls, under their own names without the "curl_" prefix.
// The variadic ones (easy_setopt, easy_getinfo, share_setopt) are variadic pointers too: their
// arguments travel exactly as in a direct call.
struct CurlApi {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_reset) easy_reset = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_easy_escape) easy_escape = nullptr;
  decltype(&::curl_free) free = nullptr;
  decltype(&::curl_share_init) share_init = nullptr;
  decltype(&::curl_share_setopt) share_setopt = nullptr;
  decltype(&::curl_share_cleanup) share_cleanup = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
};

// libcurl could not be loaded, lacks a function the program calls, or did not start.
class CurlUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One shared library holding libcurl's functions, loaded once. The program has one (`curl_library()`);
// tests make their own under other names.
class CurlLibrary {
 public:
  explicit CurlLibrary(std::string file_name);
  // Waits for a loading that start_loading() began. The library itself stays loaded: libcurl and the
  // libraries under it are not made to be unloaded.
  ~CurlLibrary();
  CurlLibrary(const CurlLibrary&) = delete;
  CurlLibrary& operator=(const CurlLibrary&) = delete;

  // Begins loading on a thread of its own and returns at once; does nothing once loading has begun.
  // Without a thread (none could be made), the first use loads.
  void start_loading() noexcept;
  // Waits until the loading that start_loading() began has ended, successful or not.
  void wait() noexcept;

  // The resolved functions; loads first if needed, or waits for the loading under way. Throws
  // CurlUnavailable when the library is not usable.
  const CurlApi& api();

  const std::string& file_name() const { return file_name_; }
  // How many times the loading ran: 0 before the first use, then 1 for good.
  int loadings() const { return loadings_.load(); }

 private:
  void load() noexcept;

  const std::string file_name_;
  std::once_flag once_;
  // Both set once, inside the once.
  CurlApi api_;
  bool usable_ = false;
  std::string error_;
  std::atomic<int> loadings_{0};
  std::mutex thread_mutex_;
  std::thread loader_;
};

// The program's libcurl: the library the build was made against (its SONAME). Never destroyed, so
// that requests still running on other threads at exit keep their functions.
CurlLibrary& curl_library();

// The program's libcurl functions: curl_library().api().
inline const CurlApi& curl() { return curl_library().api(); }

// Starts loading the program's libcurl in the background for its lifetime: the destructor waits for
// that loading to end, so that leaving main() early never runs exit handlers against a library still
// starting on the other thread.
class CurlLoading {
 public:
  CurlLoading() noexcept { curl_library().start_loading(); }
  ~CurlLoading() { curl_library().wait(); }
  CurlLoading(const CurlLoading&) = delete;
  CurlLoading& operator=(const CurlLoading&) = delete;
};

}  // namespace corvelle::net
