#include "tk/png_pixels.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvelle::tk {
namespace {

// libpng reports failures by longjmp to the setjmp in read_png; only plain C state lives between the two.
struct Reader {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[200] = "";

  ~Reader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

void on_error(png_structp png, png_const_charp text) {
  auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
  std::snprintf(reader->message, sizeof reader->message, "%s", text);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Pictures larger than this are refused before anything is allocated for them.
constexpr png_uint_32 kMaxSide = 16384;

// Reads the whole image into out as 8-bit RGBA. False (reader.message says why) when libpng gave up.
bool read_png(Reader& reader, Pixels& out, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_set_user_limits(reader.png, kMaxSide, kMaxSide);
  png_init_io(reader.png, reader.file);
  png_read_info(reader.png, reader.info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(reader.png, reader.info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  // What Tk's reader does with each kind of file, as libpng transformations: every kind becomes RGBA with
  // 8 bits a sample, palette and transparency entries looked up, grey copied into red, green and blue.
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(reader.png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(reader.png);
  if (png_get_valid(reader.png, reader.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(reader.png);
  if (depth == 16) png_set_strip_16(reader.png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(reader.png);
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(reader.png, reader.info, PNG_INFO_tRNS)) {
    png_set_filler(reader.png, 0xFF, PNG_FILLER_AFTER);
  }
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(reader.png);
  png_read_update_info(reader.png, reader.info);
  if (png_get_rowbytes(reader.png, reader.info) != std::size_t(width) * 4) {
    std::snprintf(reader.message, sizeof reader.message, "unexpected pixel layout");
    return false;
  }

  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.rgba = std::make_unique_for_overwrite<std::uint8_t[]>(out.size());
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.rgba.get() + std::size_t(y) * width * 4;
  png_read_image(reader.png, rows.data());
  png_read_end(reader.png, nullptr);
  return true;
}

}  // namespace

Pixels decode_png(const std::filesystem::path& file) {
  const auto fail = [&file](const std::string& why) {
    return std::runtime_error("cannot decode image " + file.string() + ": " + why);
  };
  Reader reader;
  reader.file = std::fopen(file.c_str(), "rb");
  if (!reader.file) throw fail("cannot open the file");
  unsigned char signature[8];
  if (std::fread(signature, 1, sizeof signature, reader.file) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    throw fail("not a PNG file");
  }
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, on_error, on_warning);
  if (!reader.png) throw fail("out of memory");
  reader.info = png_create_info_struct(reader.png);
  if (!reader.info) throw fail("out of memory");
  png_set_sig_bytes(reader.png, sizeof signature);

  Pixels out;
  std::vector<png_bytep> rows;
  if (!read_png(reader, out, rows)) throw fail(reader.message);
  return out;
}

void flatten_onto(Pixels& pixels, Rgb onto) {
  const int surface[3] = {onto.r, onto.g, onto.b};
  std::uint8_t* p = pixels.rgba.get();
  for (std::uint8_t* end = p + pixels.size(); p != end; p += 4) {
    const int alpha = p[3];
    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((surface[c] * (255 - alpha) + p[c] * alpha) / 255);
    p[3] = 255;
  }
}

}  // namespace corvelle::tk
