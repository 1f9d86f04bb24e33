// The texts the screens show, one catalogue a language. Each catalogue is
// one file (core/texts_*.cpp) whose UTF-8 texts become Shift-JIS while
// compiling; a character the text plane cannot hold stops the build. The
// fixed-width texts (title, help rows, headings) keep their widths in every
// language, so the boxes under them and the mouse ranges over them hold.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/sjis.h"

namespace qk {

inline constexpr size_t kTextCap = 96;
using Text = SjisText<kTextCap>;
inline constexpr size_t kStarterItems = 17;

// A catalogue text: the UTF-8 source in Shift-JIS, at most kTextCap bytes.
template <size_t N>
consteval Text T(const char8_t (&s)[N]) { return SjisInto<kTextCap>(s); }

struct Catalogue {
  const char* code;  // the language's locale prefix ("ja", "en")
  // The menu screen.
  Text title;        // row 0, columns 0-39: 40 bytes
  Text capacity;     // row 1 from column 29: 18 bytes, the figure over columns 37-41
  Text weekdays;     // seven two-byte names, Sunday first
  Text dateOpen, dateClose;  // two bytes each, around the weekday
  Text help22, help23;       // 79 bytes each, from column 1
  Text shiftHelp;            // row 23's first 31 bytes while SHIFT is held
  // The error ends and the key prompt after them.
  Text createError, runBatchNotCreated, noLibrary, error, seekError, batchNotWritten, renameError, noPageFile,
      readError, noRoom, writeError, pressAnyKey;
  // Item runs: the parameter prompt, the contents view and its export.
  Text paramOpen, paramRange;
  Text viewPromptHead, viewPromptTail, pausePrompt;
  Text exportDone;
  Text converting;  // while the library is written anew
  // The customisation screen: headings of 8, 4 and 7 cells, title, help rows.
  Text customAttr, customFill, customFrame, customTitle, customHelp3, customHelp4, customHelp5, customHelp6;
  // The starter library qk writes for an account with nothing configured:
  // the titles of page 1 (in the order of its commands), of an empty slot
  // and of the editor item.
  Text starter[kStarterItems];
  Text starterEmpty, starterEditor;
};

// The widths the screens give the fixed texts, in bytes (one cell each).
inline constexpr size_t kTitleBytes = 40, kHelpBytes = 79, kShiftHelpBytes = 31, kCapacityBytes = 18;

// What every catalogue file asserts of itself.
consteval bool FitsLayout(const Catalogue& c) {
  return c.title.len == kTitleBytes && c.help22.len == kHelpBytes && c.help23.len == kHelpBytes &&
         c.shiftHelp.len == kShiftHelpBytes && c.capacity.len == kCapacityBytes && c.weekdays.len == 14 &&
         c.dateOpen.len == 2 && c.dateClose.len == 2 && c.customAttr.len == 8 && c.customFill.len == 4 &&
         c.customFrame.len == 7;
}

extern const Catalogue kJapaneseTexts;
extern const Catalogue kEnglishTexts;

}  // namespace qk
