#pragma once
// PNG files decoded off the event loop (libpng): plain 8-bit RGBA pixels, the same values Tk's own PNG reader
// puts into a photo (palette and grey expanded, 16-bit samples cut to their high byte, tRNS turned into alpha,
// no gamma or background applied). Touches no Tcl: safe on any thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace corvelle::tk {

struct Pixels {
  int width = 0;
  int height = 0;
  // Rows top to bottom, 4 bytes a pixel, alpha not premultiplied (left uninitialised until the decoder writes
  // it: a picture's buffer is large, and every byte of it is written once).
  std::unique_ptr<std::uint8_t[]> rgba;
  std::size_t size() const { return std::size_t(width) * height * 4; }
};

// Throws std::runtime_error naming the file when it cannot be read or is not a whole PNG image.
Pixels decode_png(const std::filesystem::path& file);

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Lays the pixels onto a plain surface of colour `onto`: every pixel becomes opaque and holds what Tk draws
// for it over that colour on a true-colour display (partly transparent pixels are blended by Tk's own integer
// rule, (surface * (255 - alpha) + pixel * alpha) / 255 per channel; clear ones show the surface). A picture so
// laid draws the same pixels over that surface as the picture itself, without Tk reading the surface back from
// the X server to blend it at every drawing.
void flatten_onto(Pixels& pixels, Rgb onto);

}  // namespace corvelle::tk
