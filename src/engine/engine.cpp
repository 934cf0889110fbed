#include "engine/engine.h"

#include <utility>

namespace corvelle::engine {

Engine::Engine(Settings settings, std::filesystem::path data_dir)
    : settings_(std::move(settings)), data_dir_(std::move(data_dir)) {
  // The node client is built before the key is loaded, and sends nothing yet.
  load_encryption_key();
}

}  // namespace corvelle::engine
