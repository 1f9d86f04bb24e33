// The PC-98 console sequences the program sends through DOS 09h.
#pragma once

namespace qk {

inline constexpr char kClearScreen[] = "\x1b[2J";
inline constexpr char kCursorOn[] = "\x1b[>5l";
inline constexpr char kCursorOff[] = "\x1b[>5h";
inline constexpr char kFkeyRowOn[] = "\x1b[>1l";
inline constexpr char kFkeyRowOff[] = "\x1b[>1h";
inline constexpr char kWhiteText[] = "\x1b[37m";
inline constexpr char kConsoleCrLf[] = "\r\n";

}  // namespace qk
