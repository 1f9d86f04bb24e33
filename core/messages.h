// The console texts of program control, in Shift-JIS.
#pragma once
#include "platform/sjis.h"

namespace qk {

// The messages ErrorExit can show.
inline constexpr auto kMsgCreateError = Sjis(u8"CREATE ERROR !!");
inline constexpr auto kMsgRunBatchNotCreated = Sjis(u8"QK$.BAT が作成できません");
inline constexpr auto kMsgNoLibrary = Sjis(u8"ﾗｲﾌﾞﾗﾘ-ﾌｧｲﾙがありません");
inline constexpr auto kMsgError = Sjis(u8"ERROR !!");
inline constexpr auto kMsgSeekError = Sjis(u8"SEEK ERROR !!");
inline constexpr auto kMsgBatchNotWritten = Sjis(u8"ﾊﾞｯﾁﾌｧｲﾙが作成できません");
inline constexpr auto kMsgRenameError = Sjis(u8"RENAME ERROR !!");
inline constexpr auto kMsgNoPageFile = Sjis(u8"ﾍﾟ-ｼﾞﾌｧｲﾙがありません");
inline constexpr auto kMsgReadError = Sjis(u8"READ ERROR !!");
inline constexpr auto kMsgNoRoom = Sjis(u8"残容量が０です !!");
inline constexpr auto kMsgWriteError = Sjis(u8"WRITE ERROR !!");
inline constexpr auto kPressAnyKey = Sjis(u8"なにかキーを押してください");

// A message as ErrorExit takes it.
struct Message {
  const uint8_t* text;
  int len;
};
template <size_t N>
constexpr Message Msg(const SjisText<N>& t) { return {t.bytes, static_cast<int>(t.len)}; }

}  // namespace qk
