#pragma once
// Whole-file reads and crash-safe whole-file writes for the key file and the user store.
#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "crypto/secret_text.h"

namespace corvelle::engine {

// The whole content of `path`; throws std::system_error (a std::runtime_error) naming the path when it cannot be
// read.
std::string read_file(const std::filesystem::path& path);
// The same, but nothing when no file of that name exists.
std::optional<std::string> read_file_if_exists(const std::filesystem::path& path);

// What a read of one of the engine's own files does about a file that its group or others may read.
enum class Exposure { left, made_private };

// A file that read_own_file does not read, for a reason that lies in the file: it is not one the engine wrote.
class FileRefused : public std::runtime_error {
 public:
  enum class Reason { link, not_regular, other_owner, too_large };
  FileRefused(Reason reason, const std::string& message) : std::runtime_error(message), reason_(reason) {}
  Reason reason() const { return reason_; }

 private:
  Reason reason_;
};

// The whole content of the engine's own file `path` (the key file, the user store, the transfer journal), read
// straight into wiped memory; nothing when no file carries the name. The name is never followed through a link,
// and only a regular file of this user is read (opened without blocking, so that a pipe in its place does not
// stop the program): a link, anything else, a file owned by another user, or one larger than `max_size` is
// refused with a FileRefused naming `what` and the path. With Exposure::made_private, a file that its group or
// others may read is set to 0600 before it is read, and one line on standard error says so. A failure to open
// or read throws std::system_error naming the path.
std::optional<crypto::SecretText> read_own_file(const std::filesystem::path& path, std::string_view what,
                                                Exposure exposure,
                                                std::size_t max_size = std::numeric_limits<std::size_t>::max());

// Renames `from` to `to` unless something already carries `to`: 0 when done, else the error number (EEXIST when
// the name is taken). Where the file system cannot rename that way, a hard link and the removal of `from` do it.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

enum class Overwrite { allowed, refused };

// Replaces `path` by a file holding exactly `data`, readable and writable by the owner only (0600).
// The data goes to a temporary file in the same folder, is flushed to disk and then renamed over
// `path`, so a crash or a failed write leaves either the old file or the new one, never a mixture.
// A link carrying the name is replaced, never written through. With Overwrite::refused the call fails when
// anything already carries the name. Throws
// std::runtime_error naming the path (never the data) on failure; the temporary file is removed.
// Temporaries that killed writes left behind are removed first, so a process killed mid-write
// leaves at most one, and only until the next write.
void write_file_atomic(const std::filesystem::path& path, std::string_view data,
                       Overwrite overwrite = Overwrite::allowed);

// Removes the temporaries that writes of `path` killed before their end left in its folder
// (".<name>.corvelle-tmp-XXXXXX"; each an old copy of the data). Nothing else is taken for one. A write under way in another process holds a
// lock on its temporary and is left alone. Never fails: what cannot be removed stays.
void remove_stray_temporaries(const std::filesystem::path& path);

// Whether `file_name` is the name of a temporary that a write of a file called `target_name` makes.
bool is_temporary_of(std::string_view file_name, std::string_view target_name);

}  // namespace corvelle::engine
