#pragma once
// The screens ask for their type by family name ("SFProDisplay Medium" and so on). On a machine without those
// families, fontconfig would hand Tk its default face, which does not match the artwork; instead each missing
// family is resolved to Apple's "SF Pro Display" when installed, else to Inter Display (Debian's fonts-inter,
// the face the artwork's labels are drawn in), at the weight the name asks for.
#include <string>
#include <string_view>
#include <vector>

#include "tk/obj.h"

namespace corvelle::tk {

struct FontAlias {
  std::string family;  // the name screens request
  int weight;          // fontconfig weight the name stands for
};

// The families the program requests, with their weights.
const std::vector<FontAlias>& requested_font_families();

// Adds the fontconfig rules for every requested family this machine lacks. Runs once per process; it must run
// before Tk opens its first font, so Interp calls it before starting Tk. Returns the families it aliased.
std::vector<std::string> alias_requested_fonts();

// A Tk font description of family at a size in pixels (Tk's negative size).
Obj font(std::string_view family, int pixels);

}  // namespace corvelle::tk
