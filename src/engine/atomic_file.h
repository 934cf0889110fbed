#pragma once
// Whole-file reads and crash-safe whole-file writes for the key file and the user store.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvelle::engine {

// The whole content of `path`; throws std::runtime_error naming the path when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// The same, but nothing when no file of that name exists.
std::optional<std::string> read_file_if_exists(const std::filesystem::path& path);

enum class Overwrite { allowed, refused };

// Replaces `path` by a file holding exactly `data`, readable and writable by the owner only (0600).
// The data goes to a temporary file in the same folder, is flushed to disk and then renamed over
// `path`, so a crash or a failed write leaves either the old file or the new one, never a mixture.
// A link is written through (its target is replaced). With Overwrite::refused the call fails when
// anything already carries the name. Throws
// std::runtime_error naming the path (never the data) on failure; the temporary file is removed.
void write_file_atomic(const std::filesystem::path& path, std::string_view data,
                       Overwrite overwrite = Overwrite::allowed);

}  // namespace corvelle::engine
