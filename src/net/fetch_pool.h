#pragma once
// Worker threads made for one engine call that fetches many values at once.
//
// A pool starts at most `size()` threads, on demand; a task that finds no free worker waits in
// line. Handles yield the task's value or raise its failure again. `close()` (also run by the
// destructor) waits until every task ever submitted has ended, so a caller that lets a failure
// leave its scope hands it on only after all of the call's tasks are done.
//
// Tasks must not touch the window system: they run on worker threads.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvelle::net {

class FetchPool {
 public:
  // The smaller of 32 and the processor count plus 4; an unknown processor count counts as 1.
  static std::size_t default_size();

  explicit FetchPool(std::size_t workers = default_size());
  ~FetchPool();
  FetchPool(const FetchPool&) = delete;
  FetchPool& operator=(const FetchPool&) = delete;

  std::size_t size() const { return max_workers_; }

  // Starts `fn()` as a task. The future yields its value or raises its failure.
  template <class F>
  auto submit(F&& fn) -> std::future<std::invoke_result_t<std::decay_t<F>&>> {
    using R = std::invoke_result_t<std::decay_t<F>&>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
    auto result = task->get_future();
    enqueue([task] { (*task)(); });
    return result;
  }

  // Starts one task per item at once and collects the values in the order of `items`, whatever
  // order they finish in. The first failure in that order is raised when it is reached; the tasks
  // already started keep running until close().
  template <class F, class T>
  auto map(F fn, const std::vector<T>& items) -> std::vector<std::invoke_result_t<F&, const T&>> {
    using R = std::invoke_result_t<F&, const T&>;
    std::vector<std::future<R>> pending;
    pending.reserve(items.size());
    // Each task owns a copy of its item: after a failure the caller may unwind past `items`
    // while tasks still run.
    for (const T& item : items) {
      pending.push_back(submit([fn, item]() mutable { return fn(std::as_const(item)); }));
    }
    std::vector<R> values;
    values.reserve(items.size());
    for (auto& f : pending) values.push_back(f.get());
    return values;
  }

  // Waits for every task submitted so far, started or waiting; afterwards nothing more can be
  // submitted. Safe to call more than once.
  void close();

 private:
  void enqueue(std::function<void()> job);
  void work();

  const std::size_t max_workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool closing_ = false;
};

}  // namespace corvelle::net
