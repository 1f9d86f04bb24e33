// Which catalogue a process shows, chosen once at start-up from the locale
// variables as gettext orders them. The variables are read here, not through
// setlocale: the choice holds on a machine where the locale is not generated.
#pragma once

#include "core/catalogue.h"

namespace qk {

// The values of LANGUAGE, LC_ALL, LC_MESSAGES and LANG (null when unset).
// The first set and non-empty one decides; LANGUAGE is a colon list whose
// first entry with a catalogue wins. A locale names a catalogue when it is
// the code followed by nothing, '_', '.' or '@' ("ja", "ja_JP.UTF-8"); any
// other, C, POSIX or nothing gives English.
const Catalogue& ChooseCatalogue(const char* language, const char* lcAll, const char* lcMessages, const char* lang);
// The same over this process's environment.
const Catalogue& CatalogueFromEnvironment();
// Whether a Shift-JIS title is the empty slot's title of a shipped
// catalogue ("(空き)", "(empty)"): a library started in any language keeps
// its free rows free.
bool IsEmptySlotTitle(const uint8_t* title, size_t n);

}  // namespace qk
