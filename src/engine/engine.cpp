#include "engine/engine.h"

#include "engine/atomic_file.h"
#include "net/printable.h"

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
  // What the screens showed last is kept for the next run: a lost mark would have the next press of the same
  // transfer find the earlier one unseen and sign nothing. Another copy's press holds the journal at most for its
  // requests' deadlines, so the wait outlasts it.
  try {
    if (journal_) record_shown(std::chrono::minutes(5));
  } catch (const std::exception& e) {
    std::cerr << "Corvelle: what the transfer forms showed could not be written: " << net::printable(e.what())
              << std::endl;
  }
}

}  // namespace corvelle::engine
