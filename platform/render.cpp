// Placeholder definitions; each is replaced by the real one.
#include "platform/render.h"

namespace qk {

bool ComposeScreen(const Machine&, uint8_t*, bool) { return false; }
bool WriteScreenPng(const Machine&, const char*) { return false; }

}  // namespace qk
