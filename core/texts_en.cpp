// The English catalogue. The keys are named as a PC keyboard labels them
// ([Ins] is XFER, [Ret] the Enter key, S-Hom Shift+Home, the renumber key);
// every text keeps the Japanese text's width, the key names stay inside the
// boxes drawn under them and the action words on the cells the key-word
// colour and the mouse ranges cover.
#include "core/catalogue.h"

// A text this catalogue leaves out stops the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace qk {

constexpr Catalogue kEnglishTexts = {
    .code = "en",
    .title = T(u8" ＱＫ  Ver 2.01              Library    "),
    .capacity = T(u8"  Free:       byte"),
    .weekdays = T(u8"SuMoTuWeThFrSa"),
    .dateOpen = T(u8" ("),
    .dateClose = T(u8") "),
    .help22 = T(u8"[ESC]Quit [Space]View  f1..f10  ← → Pg        ↑↓ Pick [Ret] Run  [Ins] Edit"),
    .help23 = T(u8"Edit Pg([;]P0 [,]P11 [.]P12 [/]P  )  SHIFT here  A-Z0-9 any  [BS]Look S-Hom Num"),
    .shiftHelp = T(u8"Load Pg([+]P0 [<]P11 [>]P12 [?]"),
    .createError = T(u8"CREATE ERROR !!"),
    .runBatchNotCreated = T(u8"Cannot create QK$.BAT"),
    .noLibrary = T(u8"No library file"),
    .error = T(u8"ERROR !!"),
    .seekError = T(u8"SEEK ERROR !!"),
    .batchNotWritten = T(u8"Cannot create the batch file"),
    .renameError = T(u8"RENAME ERROR !!"),
    .noPageFile = T(u8"No page file"),
    .readError = T(u8"READ ERROR !!"),
    .noRoom = T(u8"No room left !!"),
    .writeError = T(u8"WRITE ERROR !!"),
    .pressAnyKey = T(u8"Press any key"),
    .paramOpen = T(u8"Parameters(%1"),
    .paramRange = T(u8"-%"),
    .viewPromptHead = T(u8"\r\nPress one of these keys  ( [Space]Back   [Ins] Edit   [B]"),
    .viewPromptTail = T(u8" to file  ) "),
    .pausePrompt = T(u8"\r\nPress any key  "),
    .exportDone = T(u8"Written. Press any key "),
    .converting = T(u8"Converting..."),
    .customAttr = T(u8"Text    "),
    .customFill = T(u8"Fill"),
    .customFrame = T(u8" Frame "),
    .customTitle = T(u8"Customise the screen"),
    .customHelp3 = T(u8"                             7  U  R  B (text attribute)"),
    .customHelp4 = T(u8" ESC  back                   G  R  B    (fill/highlight frame)"),
    .customHelp5 = T(u8" Ret  save & back         +1 1  2  3  = "),
    .customHelp6 = T(u8" ←↑↓→ move            -1 0  ,  . "),
    .starter = {T(u8"Shell (exit returns)"), T(u8"Files"), T(u8"Free disk space"), T(u8"Space used per folder"),
                T(u8"Edit a file (%1=file)"), T(u8"View a file (%1=file)"), T(u8"Find files (%1=part of the name)"),
                T(u8"Search for text (%1=text)"), T(u8"Change folder (%1=folder)"), T(u8"Processes (q quits)"),
                T(u8"Memory"), T(u8"Uptime and load"), T(u8"Calendar"), T(u8"Date and time"), T(u8"Network"),
                T(u8"Manual page (%1=command)"), T(u8"Where the library is")},
    .starterEmpty = T(u8"(empty)"),
    .starterEditor = T(u8"Edit the library (Ins)"),
};
static_assert(FitsLayout(kEnglishTexts));

}  // namespace qk
