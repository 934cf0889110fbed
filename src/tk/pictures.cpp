#include "tk/pictures.h"

#include <tcl.h>

#include <algorithm>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "tk/png_pixels.h"

namespace corvelle::tk {

namespace {

enum class State { held, queued, decoding, decoded, done };

}  // namespace

// One picture's way from its file to its photo. `state` is guarded by the decoders' mutex; `pixels` and
// `error` belong to whoever set `decoding` until it sets `decoded`, and to the event-loop thread after that.
struct Pictures::Job {
  std::filesystem::path file;
  std::optional<Rgb> onto;
  Photo::Watch target;
  State state = State::held;
  Pixels pixels;
  std::string error;
};

namespace {

using Job = Pictures::Job;

void decode(Job& job) {
  try {
    job.pixels = decode_png(job.file);
    if (job.onto) flatten_onto(job.pixels, *job.onto);
  } catch (const std::exception& e) {
    job.error = e.what();
  } catch (...) {
    job.error = "cannot decode image " + job.file.string();
  }
}

// The worker threads, shared by every interpreter of the process: a few long-lived threads (decoding is pure
// work for the processor; more threads would only hold more pictures half decoded at once).
class Decoders {
 public:
  static Decoders& get() {
    static Decoders* decoders = new Decoders();  // never destroyed: detached threads may outlive main()
    return *decoders;
  }

  std::mutex mutex;
  std::condition_variable decoded;  // a job left `decoding`

  // Under `mutex`: queues a job (first: ahead of everything queued so far) and wakes a worker.
  void push(const std::shared_ptr<Job>& job, bool first) {
    if (first) queue_.push_front(job);
    else queue_.push_back(job);
    if (idle_ == 0 && threads_ < max_threads()) {
      ++threads_;
      std::thread([this] { loop(); }).detach();
    } else {
      work_.notify_one();
    }
  }

 private:
  static unsigned max_threads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

  void loop() {
    std::unique_lock lock(mutex);
    for (;;) {
      ++idle_;
      work_.wait(lock, [this] { return !queue_.empty(); });
      --idle_;
      std::shared_ptr<Job> job = std::move(queue_.front());
      queue_.pop_front();
      // A job may be queued twice (moved ahead by ensure()) or taken by the event-loop thread meanwhile.
      if (job->state != State::queued) continue;
      if (job->target.expired()) {  // nobody shows it any more
        job->state = State::done;
        continue;
      }
      job->state = State::decoding;
      lock.unlock();
      decode(*job);
      lock.lock();
      job->state = State::decoded;
      decoded.notify_all();
    }
  }

  std::deque<std::shared_ptr<Job>> queue_;
  std::condition_variable work_;
  unsigned threads_ = 0;
  unsigned idle_ = 0;
};

// On the event-loop thread, for a decoded job: its pixels go into its photo (or its failure to standard error).
void finish(Job& job) {
  {
    std::lock_guard lock(Decoders::get().mutex);
    if (job.state != State::decoded) return;
    job.state = State::done;
  }
  Pixels pixels = std::move(job.pixels);
  if (!job.error.empty()) {
    Interp::report_background_error(job.error);
    return;
  }
  const Photo photo = job.target.lock();
  if (!photo) return;
  try {
    photo.put(pixels);
  } catch (const std::exception& e) {
    Interp::report_background_error(e.what());
  }
}

constexpr const char* kAssocKey = "corvelle::pictures";

void delete_pictures(ClientData data, Tcl_Interp*) { delete static_cast<Pictures*>(data); }

}  // namespace

Pictures& Pictures::of(Interp& interp) {
  if (void* data = Tcl_GetAssocData(interp.raw(), kAssocKey, nullptr)) return *static_cast<Pictures*>(data);
  auto* pictures = new Pictures(interp);
  Tcl_SetAssocData(interp.raw(), kAssocKey, delete_pictures, pictures);
  return *pictures;
}

Pictures::~Pictures() {
  // Held jobs never start; queued ones find their photos gone.
  std::lock_guard lock(Decoders::get().mutex);
  for (auto& job : held_) job->state = State::done;
}

Photo Pictures::get(const Source& source) {
  std::string key = source.key;
  if (source.onto) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", source.onto->r, source.onto->g, source.onto->b);
    key += std::string(" on ") + colour;
  }
  Slot& slot = slots_[key];
  if (Photo shared = slot.photo.lock()) return shared;
  Photo photo = Photo::blank(*interp_);
  auto job = std::make_shared<Job>();
  job->file = source.file;
  job->onto = source.onto;
  job->target = photo.watch();
  slot = Slot{photo.watch(), job};
  if (holding_) {
    held_.push_back(job);
  } else {
    Decoders& d = Decoders::get();
    std::lock_guard lock(d.mutex);
    job->state = State::queued;
    d.push(job, false);
  }
  return photo;
}

void Pictures::start_held() {
  Decoders& d = Decoders::get();
  std::lock_guard lock(d.mutex);
  for (auto& job : held_) {
    if (job->state != State::held) continue;
    job->state = State::queued;
    d.push(job, false);
  }
  held_.clear();
}

void Pictures::ensure(const std::vector<Photo>& photos) {
  std::vector<std::shared_ptr<Job>> jobs;
  for (const Photo& photo : photos) {
    if (!photo) continue;
    for (const auto& [key, slot] : slots_) {
      if (slot.job && slot.photo.lock().same_image(photo)) {
        jobs.push_back(slot.job);
        break;
      }
    }
  }
  if (jobs.empty()) return;
  Decoders& d = Decoders::get();
  {
    // Ahead of everything else: the workers take these next (pushed in reverse, so that they start in order).
    std::lock_guard lock(d.mutex);
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) {
      Job& job = **it;
      if (job.state == State::held) {
        job.state = State::queued;
        held_.erase(std::remove(held_.begin(), held_.end(), *it), held_.end());
      }
      if (job.state == State::queued) d.push(*it, true);
    }
  }
  // This thread helps: it decodes what no worker has begun.
  for (auto& job : jobs) {
    {
      std::lock_guard lock(d.mutex);
      if (job->state != State::queued) continue;
      job->state = State::decoding;
    }
    decode(*job);
    std::lock_guard lock(d.mutex);
    job->state = State::decoded;
  }
  {
    std::unique_lock lock(d.mutex);
    d.decoded.wait(lock, [&] {
      return std::none_of(jobs.begin(), jobs.end(), [](const auto& job) { return job->state == State::decoding; });
    });
  }
  for (auto& job : jobs) finish(*job);
}

std::size_t Pictures::pending() const {
  std::lock_guard lock(Decoders::get().mutex);
  std::size_t n = 0;
  for (const auto& [key, slot] : slots_) {
    if (slot.job && slot.job->state != State::done && !slot.photo.expired()) ++n;
  }
  return n;
}

}  // namespace corvelle::tk
