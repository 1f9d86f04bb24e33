// The in-core side of the screen renderer: finds and loads the render module
// the first time a composed screen or a PNG is asked for, so a pass that
// never needs pixels pays nothing for FreeType and libpng at start-up.
#include "platform/render/render.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/install_layout.h"
#include "platform/machine.h"

namespace qk {

namespace {

// The loaded module is a property of the process, not of a pass or of the
// program's state: it is loaded at most once and stays until exit.
struct RenderLoader {
  bool tried = false;
  const RenderModuleApi* api = nullptr;
  char failure[640] = "";
  char openFailure[640] = "";
};

RenderLoader& Loader() {
  static RenderLoader loader;
  return loader;
}

}  // namespace

bool ModuleFilePath(const char* file, char* out, size_t cap) {
  const char* env = std::getenv("QK_MODULE_DIR");
  if (env == nullptr || env[0] == '\0') return OwnFilePath(file, out, cap);
  int n = std::snprintf(out, cap, "%s/%s", env, file);
  return n > 0 && static_cast<size_t>(n) < cap;
}

namespace {

const RenderModuleApi* LoadModule(RenderLoader& l) {
  if (l.tried) return l.api;
  l.tried = true;
  char path[4096];
  if (!ModuleFilePath(kRenderModuleFile, path, sizeof path)) {
    std::snprintf(l.openFailure, sizeof l.openFailure, "render module: cannot find the program's folder");
    return nullptr;
  }
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::snprintf(l.openFailure, sizeof l.openFailure, "render module: %s", dlerror());
    return nullptr;
  }
  auto entry = reinterpret_cast<RenderEntryFn>(dlsym(handle, kRenderEntry));
  const RenderModuleApi* api = entry != nullptr ? entry() : nullptr;
  if (api == nullptr || api->abi != kRenderAbi) {
    std::snprintf(l.openFailure, sizeof l.openFailure, "render module: %.400s is from another build", path);
    dlclose(handle);
    return nullptr;
  }
  const char* why = nullptr;
  if (!api->open(&why)) {
    std::snprintf(l.openFailure, sizeof l.openFailure, "%s", why != nullptr ? why : "fonts missing");
    return nullptr;
  }
  l.api = api;
  return api;
}

const RenderModuleApi* Module() {
  RenderLoader& l = Loader();
  const RenderModuleApi* api = LoadModule(l);
  std::snprintf(l.failure, sizeof l.failure, "%s", api != nullptr ? "" : l.openFailure);
  return api;
}

}  // namespace

ScreenView MakeScreenView(const Machine& m, bool blinkOn) {
  ScreenView v{};
  v.ch = m.text.ch;
  v.attr = m.text.attr;
  v.pixels = &m.gfx.page[m.gfx.displayPage & 1][0][0];
  v.palette = m.gfx.palette;
  v.analog16 = m.gfx.analog16;
  v.cursorShown = m.con.cursorShown;
  v.cursorCol = m.con.col;
  v.cursorRow = m.con.row;
  v.blinkOn = blinkOn;
  return v;
}

bool ComposeScreen(const Machine& m, uint8_t* rgb, bool blinkOn) {
  const RenderModuleApi* api = Module();
  if (api == nullptr) return false;
  ScreenView v = MakeScreenView(m, blinkOn);
  return api->compose(&v, rgb);
}

bool WriteScreenPng(const Machine& m, const char* path) {
  const RenderModuleApi* api = Module();
  if (api == nullptr) return false;
  ScreenView v = MakeScreenView(m, true);
  const char* why = nullptr;
  if (api->writePng(&v, path, &why)) return true;
  RenderLoader& l = Loader();
  std::snprintf(l.failure, sizeof l.failure, "%s", why != nullptr ? why : "cannot write the PNG");
  return false;
}

bool WriteRgbPng(const uint8_t* rgb, const char* path) {
  const RenderModuleApi* api = Module();
  if (api == nullptr) return false;
  const char* why = nullptr;
  if (api->writeRgbPng(rgb, path, &why)) return true;
  RenderLoader& l = Loader();
  std::snprintf(l.failure, sizeof l.failure, "%s", why != nullptr ? why : "cannot write the PNG");
  return false;
}

const char* RenderFailure() { return Loader().failure; }

void DrawPointer(const MouseDriver& mouse, uint8_t* rgb) {
  if (!mouse.present || mouse.shownCounter != 0) return;
  const int left = mouse.x - mouse.hotX;
  const int top = mouse.y - mouse.hotY;
  for (int r = 0; r < 16; ++r) {
    const int y = top + r;
    if (y < 0 || y >= kGfxHeight) continue;
    for (int c = 0; c < 16; ++c) {
      const int x = left + c;
      if (x < 0 || x >= kGfxWidth) continue;
      const uint16_t bit = static_cast<uint16_t>(0x8000u >> c);
      uint8_t* p = rgb + (static_cast<size_t>(y) * kGfxWidth + x) * 3;
      // Screen AND mask, then XOR mask, on every bit of the pixel: a clear
      // AND bit blacks the pixel out, a set XOR bit inverts it.
      for (int k = 0; k < 3; ++k) {
        if ((mouse.andMask[r] & bit) == 0) p[k] = 0;
        if ((mouse.xorMask[r] & bit) != 0) p[k] = static_cast<uint8_t>(~p[k]);
      }
    }
  }
}

}  // namespace qk
