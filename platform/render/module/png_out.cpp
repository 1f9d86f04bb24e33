/*
 * Encodes packed RGB rows through libpng into a ".part" file, then renames that file to the
 * target. WritePng owns the file and the reason text, while Encode owns the libpng structs and
 * reports only success or failure. The rename is reached only after encoding, flush and close have
 * all succeeded.
 */
#include "platform/render/module/png_out.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace qk::render {

namespace {

// libpng reports errors by longjmp; everything between setjmp and the end
// is plain data, so nothing needs unwinding.
bool Encode(FILE* f, const uint8_t* rgb, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // A libpng error in the calls below lands here, so both structs are freed on this path too.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 6);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, rgb + static_cast<size_t>(y) * width * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const uint8_t* rgb, int width, int height, const char* path, const char** failure) {
  // Callers get a pointer to this shared buffer: the text lasts until the next call, and failure
  // must not be null.
  static char why[600];
  *failure = why;
  char tmp[4096];
  int n = std::snprintf(tmp, sizeof tmp, "%s.part", path);
  // snprintf counts without the final NUL: a 4090-byte path plus ".part" gives 4095 and fits, 4091
  // gives 4096 and is refused.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof tmp) {
    std::snprintf(why, sizeof why, "PNG path too long");
    return false;
  }
  FILE* f = std::fopen(tmp, "wb");
  if (f == nullptr) {
    std::snprintf(why, sizeof why, "cannot create %.300s: %.200s", tmp, std::strerror(errno));
    return false;
  }
  bool ok = Encode(f, rgb, width, height);
  // The call stands before "&& ok" so that flush and close run even after a failed Encode;
  // buffered write errors may surface only here.
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::snprintf(why, sizeof why, "cannot write %.300s", tmp);
    std::remove(tmp);
    return false;
  }
  if (std::rename(tmp, path) != 0) {
    std::snprintf(why, sizeof why, "cannot write %.300s: %.200s", path, std::strerror(errno));
    std::remove(tmp);
    return false;
  }
  why[0] = '\0';
  return true;
}

}  // namespace qk::render
