#include "engine/engine.h"

#include "engine/atomic_file.h"

#include <iostream>
#include <utility>

namespace corvelle::engine {

Engine::Engine(Settings settings, std::filesystem::path data_dir)
    : settings_(std::move(settings)), data_dir_(std::move(data_dir)) {
  // Copies of the store that saves killed mid-write left behind go first.
  remove_stray_temporaries(user_data_file());
  remove_stray_temporaries(key_file());
  // Loading the key is the set-up's last step; nothing before it may depend on the store.
  load_encryption_key();
  journal_.emplace(data_dir_ / transfer_journal_path, key(), std::cerr);
  journal_->check();
}

Engine::~Engine() {
  wait_for_prices();
  // What the screens showed last is kept for the next run, unless another copy holds the journal now (the next
  // press then tells it again, which is the safe side).
  try {
    if (journal_) record_shown(std::chrono::milliseconds(200));
  } catch (const std::exception&) {
  }
}

}  // namespace corvelle::engine
