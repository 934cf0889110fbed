#include "net/fetch_pool.h"

#include <algorithm>

#include "crypto/secret.h"

namespace corvelle::net {

std::size_t FetchPool::default_size() {
  const unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
  return std::min<std::size_t>(32, cpus + 4);
}

FetchPool::FetchPool(std::size_t workers) : max_workers_(std::max<std::size_t>(1, workers)) {}

FetchPool::~FetchPool() { close(); }

void FetchPool::enqueue(std::function<void()> job) {
  std::lock_guard guard(mutex_);
  if (closing_) throw std::logic_error("task submitted to a closed fetch pool");
  queue_.push_back(std::move(job));
  // Threads start only when the waiting tasks outnumber the idle workers.
  if (queue_.size() > idle_ && threads_.size() < max_workers_) {
    threads_.emplace_back([this] { work(); });
  } else {
    wake_.notify_one();
  }
}

void FetchPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // closing and nothing left to run
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job();  // a packaged task: its failure lands in its future, never here
    crypto::wipe_stack();  // tasks may have read the user store
    lock.lock();
  }
}

void FetchPool::close() {
  std::vector<std::thread> threads;
  {
    std::lock_guard guard(mutex_);
    closing_ = true;
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (auto& t : threads) t.join();
}

}  // namespace corvelle::net
