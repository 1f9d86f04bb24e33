// Glyphs come from Debian's xfonts-shinonome: shnm8x16r (JIS X 0201: ASCII
// and half-width katakana) and shnmk16 (JIS X 0208). Their PCF charmaps are
// the JIS codes themselves, so a cell's code is looked up as it is.
#include "platform/render/module/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H

#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace qk::render {

namespace {

constexpr int kRowsPerGlyph = 16;
constexpr int kJisSide = 94;  // rows and columns of the JIS X 0208 set

enum class Slot : uint8_t { kUnread, kPresent, kMissing };

// One set of fonts for the whole process: the module is loaded once and
// its glyphs never change.
struct FontCache {
  bool tried = false;
  bool ok = false;
  char failure[600] = "";
  FT_Library lib = nullptr;
  FT_Face kanji = nullptr;
  uint8_t single[256][kRowsPerGlyph] = {};
  uint8_t ascii[128][kRowsPerGlyph] = {};
  Slot slot[kJisSide * kJisSide] = {};
  uint16_t dbl[kJisSide * kJisSide][kRowsPerGlyph] = {};
};

FontCache& Cache() {
  static FontCache cache;
  return cache;
}

const char* FontDir() {
  const char* env = std::getenv("QK_FONT_DIR");
  return env != nullptr && env[0] != '\0' ? env : "/usr/share/fonts/X11/misc";
}

// Opens NAME.pcf.gz (or NAME.pcf) and checks that its charset registry
// starts with `registry`, so its codes are the ones the cells hold.
FT_Face OpenFace(FontCache& c, const char* name, const char* registry) {
  const char* dir = FontDir();
  char path[4096];
  FT_Face face = nullptr;
  for (const char* ext : {".pcf.gz", ".pcf"}) {
    std::snprintf(path, sizeof path, "%s/%s%s", dir, name, ext);
    if (FT_New_Face(c.lib, path, 0, &face) == 0) break;
    face = nullptr;
  }
  if (face == nullptr) {
    std::snprintf(c.failure, sizeof c.failure, "font %s not found in %.300s (package xfonts-shinonome)", name, dir);
    return nullptr;
  }
  const char* enc = nullptr;
  const char* reg = nullptr;
  bool jis = FT_Get_BDF_Charset_ID(face, &enc, &reg) == 0 && reg != nullptr &&
             strncasecmp(reg, registry, std::strlen(registry)) == 0;
  if (!jis || face->num_charmaps < 1 || face->num_fixed_sizes < 1 ||
      FT_Set_Charmap(face, face->charmaps[0]) != 0 || FT_Select_Size(face, 0) != 0) {
    std::snprintf(c.failure, sizeof c.failure, "font %.300s is not a %s bitmap font", path, registry);
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

// Renders `code` as monochrome dots into rows of up to 16 dots, bit
// (width - 1) leftmost, placed on the font's baseline; false when missing.
bool ReadGlyph(FT_Face face, unsigned code, int width, uint16_t rows[kRowsPerGlyph]) {
  std::memset(rows, 0, sizeof(uint16_t) * kRowsPerGlyph);
  FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
  const FT_GlyphSlot g = face->glyph;
  const FT_Bitmap& b = g->bitmap;
  if (b.pixel_mode != FT_PIXEL_MODE_MONO) return false;
  const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  const int top = ascent - g->bitmap_top;
  for (unsigned r = 0; r < b.rows; ++r) {
    const int y = top + static_cast<int>(r);
    if (y < 0 || y >= kRowsPerGlyph) continue;
    const unsigned char* src = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
    for (unsigned col = 0; col < b.width; ++col) {
      const int x = g->bitmap_left + static_cast<int>(col);
      if (x < 0 || x >= width) continue;
      if ((src[col >> 3] >> (7 - (col & 7))) & 1) rows[y] |= static_cast<uint16_t>(1u << (width - 1 - x));
    }
  }
  return true;
}

bool Load(FontCache& c) {
  if (FT_Init_FreeType(&c.lib) != 0) {
    std::snprintf(c.failure, sizeof c.failure, "FreeType cannot start");
    return false;
  }
  FT_Face ank = OpenFace(c, "shnm8x16r", "JISX0201");
  if (ank == nullptr) return false;
  for (unsigned code = 0; code < 256; ++code) {
    uint16_t rows[kRowsPerGlyph];
    ReadGlyph(ank, code, 8, rows);
    for (int r = 0; r < kRowsPerGlyph; ++r) c.single[code][r] = static_cast<uint8_t>(rows[r]);
  }
  FT_Done_Face(ank);
  // The cell shows nothing for these, whatever the font has there.
  std::memset(c.single[0x00], 0, kRowsPerGlyph);
  std::memset(c.single[0x20], 0, kRowsPerGlyph);
  // The same design's ASCII set, for commands' text; optional: without it
  // those cells show the single-byte glyphs.
  std::memcpy(c.ascii, c.single, sizeof c.ascii);
  FT_Face latin = OpenFace(c, "shnm8x16a", "ISO8859");
  if (latin != nullptr) {
    for (unsigned code = 0x21; code < 0x7F; ++code) {
      uint16_t rows[kRowsPerGlyph];
      if (!ReadGlyph(latin, code, 8, rows)) continue;
      for (int r = 0; r < kRowsPerGlyph; ++r) c.ascii[code][r] = static_cast<uint8_t>(rows[r]);
    }
    FT_Done_Face(latin);
  }
  c.failure[0] = '\0';
  c.kanji = OpenFace(c, "shnmk16", "JISX0208");
  return c.kanji != nullptr;
}

}  // namespace

bool FontsOpen(const char** failure) {
  FontCache& c = Cache();
  if (!c.tried) {
    c.tried = true;
    c.ok = Load(c);
  }
  if (!c.ok && failure != nullptr) *failure = c.failure;
  return c.ok;
}

const uint8_t* SingleByteGlyph(uint8_t code) { return Cache().single[code]; }

const uint8_t* AsciiGlyph(uint8_t code) { return code < 0x80 ? Cache().ascii[code] : Cache().single[code]; }

const uint16_t* DoubleByteGlyph(uint8_t j1, uint8_t j2) {
  if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) return nullptr;
  FontCache& c = Cache();
  if (!c.ok) return nullptr;
  const int i = (j1 - 0x21) * kJisSide + (j2 - 0x21);
  if (c.slot[i] == Slot::kUnread) {
    bool found = ReadGlyph(c.kanji, static_cast<unsigned>(j1) << 8 | j2, 16, c.dbl[i]);
    c.slot[i] = found ? Slot::kPresent : Slot::kMissing;
  }
  return c.slot[i] == Slot::kPresent ? c.dbl[i] : nullptr;
}

}  // namespace qk::render
