/*
 * Asks fontconfig which requested families are installed and teaches it, through rules written as
 * XML in memory, to answer for the absent ones with one substitute. The substitute is picked
 * first, then each absent family adds a match rule, and a single load hands over the whole set.
 * The returned list is empty when no rule was needed, no substitute was found or loading failed.
 */
#include "tk/fonts.h"

#include <fontconfig/fontconfig.h>

#include <iostream>
#include <mutex>

namespace corvelle::tk {
namespace {

// FcFontList returns just the fonts that fit the pattern, without the fallback that matching would
// give, so a count above zero means the family itself is present.
bool family_installed(const std::string& family) {
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fs = FcFontList(nullptr, pat, os);
  bool found = fs && fs->nfont > 0;
  if (fs) FcFontSetDestroy(fs);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  return found;
}

// Goes one character at a time, so the ampersands it writes are not escaped again: A&B becomes
// A&amp;B.
std::string xml_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::vector<std::string> install_aliases() {
  std::vector<std::string> aliased;
  if (!FcInit()) {
    std::cerr << "fontconfig did not start; requested font families are left to Tk\n";
    return aliased;
  }
  std::string target;
  // Inter Display is the face the artwork's labels are drawn in; plain Inter if only that is installed.
  for (const char* candidate : {"SF Pro Display", "Inter Display", "Inter"}) {
    if (family_installed(candidate)) {
      target = candidate;
      break;
    }
  }
  if (target.empty()) return aliased;  // nothing better than fontconfig's own fallback

  // Tk asks for "medium" weight whenever a font is not bold, so the weight is assigned, not merely preferred.
  std::string xml =
      "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>";
  for (const FontAlias& a : requested_font_families()) {
    // An installed family gets no rule and keeps its own face.
    if (family_installed(a.family)) continue;
    xml += "<match target=\"pattern\"><test name=\"family\" compare=\"eq\"><string>" + xml_escape(a.family) +
           "</string></test><edit name=\"family\" mode=\"assign\" binding=\"strong\"><string>" +
           xml_escape(target) + "</string></edit><edit name=\"weight\" mode=\"assign\" binding=\"strong\"><int>" +
           std::to_string(a.weight) + "</int></edit></match>";
    aliased.push_back(a.family);
  }
  xml += "</fontconfig>";
  if (aliased.empty()) return aliased;
  if (!FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(xml.c_str()),
                                      FcTrue)) {
    std::cerr << "fontconfig refused the font aliases; requested font families are left to Tk\n";
    // The caller must not be told of aliases that were not loaded.
    aliased.clear();
  }
  return aliased;
}

}  // namespace

const std::vector<FontAlias>& requested_font_families() {
  static const std::vector<FontAlias> families = {
      {"SFProDisplay Regular", FC_WEIGHT_REGULAR},
      {"SFProDisplay Medium", FC_WEIGHT_MEDIUM},
      {"SFProDisplay Semibold", FC_WEIGHT_SEMIBOLD},
  };
  return families;
}

std::vector<std::string> alias_requested_fonts() {
  static std::once_flag once;
  static std::vector<std::string> aliased;
  // Later calls skip the work and return a copy of the first result, even an empty one.
  std::call_once(once, [] { aliased = install_aliases(); });
  return aliased;
}

// A family name with spaces stays one list element: ("SF Pro", 14) gives two elements, the name
// and -14.
Obj font(std::string_view family, int pixels) { return Obj::list({Obj(family), Obj(-pixels)}); }

}  // namespace corvelle::tk
