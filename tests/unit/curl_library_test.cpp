#include "net/curl_library.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "net/http_client.h"

namespace corvelle::net {
namespace {

// What every use of an unusable library says, asked from the one thread given.
std::string failure_of(CurlLibrary& library) {
  try {
    library.api();
  } catch (const CurlUnavailable& e) {
    return e.what();
  }
  return "no failure";
}

TEST(CurlLibrary, AnUnusableLibraryFailsEveryUseWithWhatWentWrong) {
  const struct {
    const char* file;
    std::string says;  // the start of the message
    std::string reason;  // what the loader's own text must name
  } cases[] = {
      {"libcurl-absent.so.4", "cannot load libcurl-absent.so.4: ", "cannot open shared object file"},
      // A library that loads but has none of libcurl's functions: the first one looked up is named.
      {"libc.so.6", "cannot load libc.so.6: ", "undefined symbol: curl_global_init"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CurlLibrary library(c.file);
    const std::string first = failure_of(library);
    EXPECT_EQ(first.rfind(c.says, 0), 0u) << first;
    EXPECT_NE(first.find(c.reason), std::string::npos) << first;
    // Not tried again: the same answer, no second loading.
    EXPECT_EQ(failure_of(library), first);
    EXPECT_EQ(library.loadings(), 1);
  }
}

// The program's own libcurl, used by a client from many threads at once before anything loaded it: one
// loading, one set of functions, and every request goes through.
TEST(CurlLibrary, ConcurrentFirstUsesLoadOnce) {
  for (const bool started_early : {false, true}) {
    SCOPED_TRACE(started_early ? "loading started in the background" : "loaded by the first use");
    CurlLibrary library(curl_library().file_name());
    if (started_early) library.start_loading();
    constexpr int kThreads = 16;
    std::vector<const CurlApi*> seen(kThreads, nullptr);
    std::vector<std::string> errors(kThreads);
    {
      std::vector<std::jthread> threads;
      for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
          try {
            const CurlApi& api = library.api();
            seen[i] = &api;
            // Callable at once: the library is started.
            char* text = api.easy_escape(nullptr, "a b", 3);
            if (!text || std::string(text) != "a%20b") errors[i] = "escape gave a wrong text";
            api.free(text);
          } catch (const std::exception& e) {
            errors[i] = e.what();
          }
        });
      }
    }
    for (int i = 0; i < kThreads; ++i) {
      EXPECT_EQ(errors[i], "") << "thread " << i;
      EXPECT_EQ(seen[i], seen[0]) << "thread " << i;
    }
    EXPECT_EQ(library.loadings(), 1);
    library.start_loading();  // too late to start anything
    library.wait();
    EXPECT_EQ(library.loadings(), 1);
  }
}

TEST(CurlLibrary, TheProgramsClientLoadsItsLibraryOnFirstUse) {
  EXPECT_EQ(curl_library().file_name().rfind("libcurl.so", 0), 0u) << curl_library().file_name();
  HttpClient http;  // making a client needs no library yet
  EXPECT_EQ(curl_library().loadings(), 0);
  try {
    http.get("http://127.0.0.1:1/");
  } catch (const TransportError&) {
    // Nothing listens there; what counts is the loading.
  }
  EXPECT_EQ(curl_library().loadings(), 1);
}

}  // namespace
}  // namespace corvelle::net
