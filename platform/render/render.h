// The screen as a person sees it: text over the displayed graphics page,
// drawn with the 16-dot bitmap fonts. Lives in a module loaded on first use,
// so programs that never draw pixels never load FreeType or libpng.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/graphics.h"
#include "platform/text_plane.h"

namespace qk {

struct Machine;
struct MouseDriver;

// 640 x 400 RGB, three bytes a pixel, row 0 first.
inline constexpr int kScreenRgbBytes = 640 * 400 * 3;

// Composes the screen; false when the module or the fonts are missing.
// blinkOn selects the blink phase: blinking text and the cursor show only
// in the on phase.
bool ComposeScreen(const Machine& m, uint8_t* rgb, bool blinkOn);
// Writes the composed screen (on phase) as an 8-bit RGB PNG; false when it
// cannot. The same screen always gives the same bytes. The file appears
// whole or not at all.
bool WriteScreenPng(const Machine& m, const char* path);
// Why the last ComposeScreen or WriteScreenPng failed, one line of text
// ("" after a success).
const char* RenderFailure();
// Writes an already composed 640 x 400 RGB screen (for instance with the
// pointer drawn over it) as WriteScreenPng does.
bool WriteRgbPng(const uint8_t* rgb, const char* path);

// Draws the mouse pointer from the driver's AND and XOR masks onto a
// composed 640 x 400 RGB screen, when a driver is present and the pointer is
// shown: the mask's pixel (hotX, hotY) lands on the pointer's position.
// Needs no module.
void DrawPointer(const MouseDriver& mouse, uint8_t* rgb);

// --- The boundary with the loadable modules ---

// Where a loadable module is found: in QK_MODULE_DIR when set, else among
// the program's own files (install_layout.h). False when the path does not
// fit.
bool ModuleFilePath(const char* file, char* out, size_t cap);

// Everything the compositor reads, as plain pointers, so the module does
// not depend on the layout of the machine model.
struct ScreenView {
  const uint16_t* ch;           // kCells character words
  const uint8_t* attr;          // kCells attribute bytes
  const uint8_t* pixels;        // kGfxHeight x kGfxRowBytes: two palette numbers a byte, the left one low
  const PaletteEntry* palette;  // 16 entries
  bool analog16;
  bool cursorShown;
  int cursorCol, cursorRow;
  bool blinkOn;
};

ScreenView MakeScreenView(const Machine& m, bool blinkOn);

inline constexpr int kRenderAbi = 3;

struct RenderModuleApi {
  int abi;  // kRenderAbi
  // Loads the fonts (once); false with a reason when they are missing.
  bool (*open)(const char** failure);
  bool (*compose)(const ScreenView* view, uint8_t* rgb);
  bool (*writePng)(const ScreenView* view, const char* path, const char** failure);
  bool (*writeRgbPng)(const uint8_t* rgb, const char* path, const char** failure);
};

// The module's one exported symbol.
inline constexpr const char* kRenderEntry = "qk_render_module";
inline constexpr const char* kRenderModuleFile = "libqkrender.so";
using RenderEntryFn = const RenderModuleApi* (*)();

}  // namespace qk
