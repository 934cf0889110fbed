#pragma once
// Which picture a screen's artwork file is, for tk::Pictures: its key is the SHA-256 of its bytes.
#include <filesystem>

#include "screens/artwork_table.h"
#include "tk/pictures.h"

namespace corvelle::screens {

// `file` lies below `assets` (the folder the program draws from). The build's own files are looked up in its
// artwork table without reading them; any other file is read now. Throws tk::TclError naming the file when it
// cannot be read or is not a PNG file.
tk::Pictures::Source picture_source(const std::filesystem::path& assets, const std::filesystem::path& file,
                                    bool builds_own_artwork);

}  // namespace corvelle::screens
