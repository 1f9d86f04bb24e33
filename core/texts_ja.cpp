// The Japanese catalogue: the program's own texts as the PC-9801 showed them.
#include "core/catalogue.h"

// A text this catalogue leaves out stops the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace qk {

// A new Program points its texts here, and Txt hands them to the drawing code. Length matters as
// much as wording: the customisation screen colours as many cells as a heading has bytes. In
// Shift-JIS a half-width kana takes one byte and one cell, a kanji two of each, so ﾃｷｽﾄ属性 makes 4
// + 4 = 8, the width of the English "Text" with its four spaces. The starter texts stand in the
// same order in both catalogues, so one added, dropped or moved here needs the same change there.
constexpr Catalogue kJapaneseTexts = {
    .code = "ja",
    .title = T(u8" ＱＫ  Ver 2.01              ﾗｲﾌﾞﾗﾘｰ    "),
    .capacity = T(u8"残容量:       ﾊﾞｲﾄ"),
    .weekdays = T(u8"日月火水木金土"),
    .dateOpen = T(u8"（"),
    .dateClose = T(u8"）"),
    .help22 = T(u8"[ESC]終了 [ｽﾍﾟｰｽ]内容  f1..f10  ← → Pg        ↑↓ 選択 [ﾘﾀｰﾝ]実行 [XFER]編集"),
    .help23 = T(u8"Pg編集【[;]P0 [,]P11 [.]P12 [/]P  】 SHIFT Pg内  英数字 Pg外 [BS]画面 [CLR]番号"),
    .shiftHelp = T(u8"Pg呼込【[+]P0 [<]P11 [>]P12 [?]"),
    .createError = T(u8"CREATE ERROR !!"),
    .runBatchNotCreated = T(u8"QK$.BAT が作成できません"),
    .noLibrary = T(u8"ﾗｲﾌﾞﾗﾘ-ﾌｧｲﾙがありません"),
    .error = T(u8"ERROR !!"),
    .seekError = T(u8"SEEK ERROR !!"),
    .batchNotWritten = T(u8"ﾊﾞｯﾁﾌｧｲﾙが作成できません"),
    .renameError = T(u8"RENAME ERROR !!"),
    .noPageFile = T(u8"ﾍﾟ-ｼﾞﾌｧｲﾙがありません"),
    .readError = T(u8"READ ERROR !!"),
    .noRoom = T(u8"残容量が０です !!"),
    .writeError = T(u8"WRITE ERROR !!"),
    .pressAnyKey = T(u8"なにかキーを押してください"),
    .paramOpen = T(u8"ﾊﾟﾗﾒ-ﾀ(%1"),
    .paramRange = T(u8"～%"),
    .viewPromptHead = T(u8"\r\n次のキーを押してください（ [ｽﾍﾟ-ｽ]復帰   [XFER]編集   [B]"),
    .viewPromptTail = T(u8"ﾌｧｲﾙ作成  ） "),
    .pausePrompt = T(u8"\r\nなにかキーを押してください  "),
    .exportDone = T(u8"作成終了. なにかキーを押してください "),
    .converting = T(u8"変換中です．．．"),
    .customAttr = T(u8"ﾃｷｽﾄ属性"),
    .customFill = T(u8"中塗"),
    .customFrame = T(u8"ﾊｲﾗｲﾄ枠"),
    .customTitle = T(u8"画面のカスタマイズ"),
    .customHelp3 = T(u8"                             7  U  R  B (ﾃｷｽﾄ属性)"),
    .customHelp4 = T(u8" ESC  復帰                   G  R  B    (中塗／ﾊｲﾗｲﾄ枠)"),
    .customHelp5 = T(u8" ﾘﾀｰﾝ 保存復帰            +1 1  2  3  = "),
    .customHelp6 = T(u8" ←↑↓→ 移動            -1 0  ,  . "),
    .starter = {T(u8"シェル (exit で戻る)"), T(u8"ファイル一覧"), T(u8"ディスクの空き"), T(u8"フォルダの使用量"),
                T(u8"ファイルを編集 (%1=ファイル)"), T(u8"ファイルを見る (%1=ファイル)"),
                T(u8"ファイルを探す (%1=名前の一部)"), T(u8"文字列を探す (%1=文字列)"),
                T(u8"フォルダを移動 (%1=フォルダ)"), T(u8"プロセス (q で終了)"), T(u8"メモリ"), T(u8"稼働時間と負荷"),
                T(u8"カレンダー"), T(u8"日付と時刻"), T(u8"ネットワーク"), T(u8"マニュアル (%1=コマンド)"),
                T(u8"ライブラリの場所")},
    .starterEmpty = T(u8"(空き)"),
    .starterEditor = T(u8"ライブラリを編集 (XFER)"),
};
// The check runs on the finished constant while building, so a text that breaks the layout rules
// stops the build instead of spoiling the screen.
static_assert(FitsLayout(kJapaneseTexts));

}  // namespace qk
