// What every batch and export file the program writes shares: the fixed
// texts, a write that remembers its failure, and the check that a label may
// name a file.
#pragma once
#include <cstdint>

#include "core/bytes.h"

namespace qk {

struct Program;

inline constexpr char kLauncherText[] = "ECHO OFF\r\nCLS\r\nQK_EXE %1\r\n%QKTMP%QK$ ";
inline constexpr int kLauncherTextLen = 37;
inline constexpr int kEchoOffLen = 10;  // "ECHO OFF" CR LF, the first bytes of the launcher text
inline constexpr int kClsOffset = 10;   // "CLS" CR LF follows it
inline constexpr int kClsLen = 5;
inline constexpr char kSetLib[] = "SET QKLIB=";
inline constexpr int kSetLibLen = 10;
inline constexpr char kSetPage[] = "SET QKPG?\?=";
inline constexpr int kSetPageLen = 11;
inline constexpr char kPageSuffix[] = "%QKPG??%";
inline constexpr int kPageSuffixLen = 8;
inline constexpr char kCallLauncher[] = "%QKTMP%QK\r\n";
inline constexpr int kCallLauncherLen = 11;

// DOS write of len bytes; a short or failed write sets p.exec.writeFailed.
void BatchWrite(Program& p, uint16_t handle, const void* data, int len);
// "SET QKLIB=" with the library path and CR LF.
void WriteSetLibLine(Program& p, uint16_t handle);

// True when the label `name` may become a file name on its own: not empty,
// no drive or folder separators, not a device DOS reserves (CON, PRN, AUX,
// NUL, COM1-COM9, LPT1-LPT9, CLOCK$, with any extension), not only dots.
// A label that fails is treated as a file that cannot be created.
bool LabelIsFileName(const char* name);
enum class LabelFault { None, Empty, TooLong, Separator, OnlyDots, Device };
// Why a label cannot be a file name (None when it can).
LabelFault LabelFileNameFault(const char* name);

// True when the DOS path names the open library or the launcher batch: a
// file made from a label must never empty either of them.
bool NamesProtectedFile(Program& p, const char* path);

}  // namespace qk
