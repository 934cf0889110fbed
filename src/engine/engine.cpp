#include "engine/engine.h"

#include <utility>

namespace corvelle::engine {

Engine::Engine(Settings settings, std::filesystem::path data_dir)
    : settings_(std::move(settings)), data_dir_(std::move(data_dir)) {
  // Loading the key is the set-up's last step; nothing before it may depend on the store.
  load_encryption_key();
}

}  // namespace corvelle::engine
