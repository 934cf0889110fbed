#include "tk/background.h"

#include <tcl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "crypto/secret.h"
#include "tk/interp.h"

namespace corvelle::tk {
namespace {

std::atomic<std::size_t> in_flight{0};

struct Job {
  std::weak_ptr<void> alive;
  std::function<void()> work;
  std::function<void()> deliver;
  Tcl_ThreadId home;
};

// The event that carries a finished job back to its thread. Tcl frees the event; the job is ours.
struct DoneEvent {
  Tcl_Event header;
  Job* job;
};

int deliver_event(Tcl_Event* event, int flags) {
  // Answers arrive like replies on a socket: `update idletasks` must not run them inside a handler.
  if (!(flags & TCL_FILE_EVENTS)) return 0;
  std::unique_ptr<Job> job(reinterpret_cast<DoneEvent*>(event)->job);
  in_flight.fetch_sub(1);
  if (job->alive.expired()) return 1;
  try {
    job->deliver();
  } catch (const std::exception& e) {
    Interp::report_background_error(std::string("background answer: ") + e.what());
  } catch (...) {
    Interp::report_background_error("background answer: unknown failure");
  }
  return 1;
}

// Long-lived workers shared by the program; threads start when every one is busy. The threads are never
// joined; instead stop() keeps them from starting anything more and waits for the jobs under way, so that no job
// is still using what the program tears down after it (the engine above all).
class Workers {
 public:
  void run(std::unique_ptr<Job> job) {
    std::unique_lock lock(mutex_);
    if (stopping_) {  // the program is closing: nothing new starts
      in_flight.fetch_sub(1);
      return;
    }
    queue_.push_back(std::move(job));
    // An idle worker counts as idle until it has woken and taken a job: one already woken for an earlier job
    // cannot take this one too. Every queued job needs an idle worker of its own, or a new one.
    if (queue_.size() > idle_) {
      std::thread([this] { loop(); }).detach();
    } else {
      wake_.notify_one();
    }
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return !queue_.empty(); });
      --idle_;
      std::unique_ptr<Job> job = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
      lock.unlock();
      finish(std::move(job));
      crypto::wipe_stack();
      lock.lock();
      if (--running_ == 0) done_.notify_all();
    }
  }

 public:
  bool stop(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    in_flight.fetch_sub(queue_.size());
    queue_.clear();
    return done_.wait_for(lock, wait, [this] { return running_ == 0; });
  }

 private:

  static void finish(std::unique_ptr<Job> job) {
    if (!job->alive.expired()) {
      job->work();  // catches its own failures
    }
    const Tcl_ThreadId home = job->home;
    auto* event = reinterpret_cast<DoneEvent*>(ckalloc(sizeof(DoneEvent)));
    event->header.proc = deliver_event;
    event->header.nextPtr = nullptr;
    event->job = job.release();
    Tcl_ThreadQueueEvent(home, &event->header, TCL_QUEUE_TAIL);
    Tcl_ThreadAlert(home);
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<Job>> queue_;
  std::size_t idle_ = 0;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::condition_variable done_;
};

Workers& workers() {
  static Workers* pool = new Workers();  // never destroyed: detached threads may outlive main()
  return *pool;
}

}  // namespace

namespace detail {

void post_background(std::weak_ptr<void> alive, std::function<void()> work, std::function<void()> deliver) {
  auto job = std::make_unique<Job>();
  job->alive = std::move(alive);
  job->work = std::move(work);
  job->deliver = std::move(deliver);
  job->home = Tcl_GetCurrentThread();
  in_flight.fetch_add(1);
  workers().run(std::move(job));
}

}  // namespace detail

std::size_t background_jobs_in_flight() { return in_flight.load(); }

bool stop_background_work(std::chrono::milliseconds wait) { return workers().stop(wait); }

}  // namespace corvelle::tk
