// The module's entry: the table of functions the program calls.
#include "platform/render/module/compose.h"
#include "platform/render/module/fonts.h"
#include "platform/render/module/png_out.h"
#include "platform/render/render.h"

namespace qk::render {

namespace {

bool Open(const char** failure) { return FontsOpen(failure); }

bool ComposeView(const ScreenView* v, uint8_t* rgb) {
  if (!FontsOpen(nullptr)) return false;
  Compose(*v, rgb);
  return true;
}

bool WriteViewPng(const ScreenView* v, const char* path, const char** failure) {
  if (!FontsOpen(failure)) return false;
  // One screen's worth kept for the life of the module, so a snapshot
  // allocates nothing.
  static uint8_t rgb[kScreenRgbBytes];
  Compose(*v, rgb);
  return WritePng(rgb, kGfxWidth, kGfxHeight, path, failure);
}

bool WriteRgb(const uint8_t* rgb, const char* path, const char** failure) {
  return WritePng(rgb, kGfxWidth, kGfxHeight, path, failure);
}

constexpr RenderModuleApi kApi{kRenderAbi, Open, ComposeView, WriteViewPng, WriteRgb};

}  // namespace

}  // namespace qk::render

extern "C" __attribute__((visibility("default"))) const qk::RenderModuleApi* qk_render_module() {
  return &qk::render::kApi;
}
