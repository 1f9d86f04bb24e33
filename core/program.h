// One object holds every program-wide value, so a whole pass can run
// in-process (tests, fuzzing) and nothing lives in globals. The members
// are plain values: ProgramReset assigns each its start-of-pass state.
#pragma once

#include "core/catalogue.h"
#include "core/control_state.h"
#include "core/custom_state.h"
#include "core/exec_state.h"
#include "core/library.h"
#include "core/pages.h"
#include "core/paths.h"
#include "core/screen_state.h"
#include "core/settings.h"
#include "platform/machine.h"

namespace qk {

struct Program {
  Machine m;
  Lifecycle life;
  Clock clock;
  Paths paths;
  Library lib;
  Settings settings;
  Pages pages;
  Selection sel;
  Dispatch disp;
  Pointer ptr;
  Exec exec;
  ScreenState screen;
  Customisation custom;
  // The language's texts, chosen once before the first pass; a reset keeps
  // it. Japanese unless the start-up chooses otherwise.
  const Catalogue* texts = &kJapaneseTexts;
};

inline const Catalogue& Txt(const Program& p) { return *p.texts; }

}  // namespace qk
