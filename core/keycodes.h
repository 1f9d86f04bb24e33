// The PC-98 key codes the menu acts on.
#pragma once
#include <cstdint>

namespace qk::key {

// ESC has code zero, so a zero code must not be taken to mean that no key was read.
inline constexpr uint8_t kEsc = 0x00;
inline constexpr uint8_t kBs = 0x0E;
inline constexpr uint8_t kReturn = 0x1C;
inline constexpr uint8_t kSemicolon = 0x26;
inline constexpr uint8_t kComma = 0x30;
inline constexpr uint8_t kPeriod = 0x31;
inline constexpr uint8_t kSlash = 0x32;
inline constexpr uint8_t kSpace = 0x34;
inline constexpr uint8_t kXfer = 0x35;
inline constexpr uint8_t kUp = 0x3A;
inline constexpr uint8_t kLeft = 0x3B;
inline constexpr uint8_t kRight = 0x3C;
inline constexpr uint8_t kDown = 0x3D;
inline constexpr uint8_t kClr = 0x3E;
// Keypad digits ascend within a row, but the rows run from 7-8-9 down to 1-2-3, so no single
// subtraction yields the digit.
inline constexpr uint8_t kKp7 = 0x42, kKp8 = 0x43, kKp9 = 0x44;
inline constexpr uint8_t kKp4 = 0x46, kKp5 = 0x47, kKp6 = 0x48;
inline constexpr uint8_t kKp1 = 0x4A, kKp2 = 0x4B, kKp3 = 0x4C;
inline constexpr uint8_t kKp0 = 0x4E;
inline constexpr uint8_t kKpEqual = 0x4D;
inline constexpr uint8_t kKpComma = 0x4F;
inline constexpr uint8_t kKpPeriod = 0x50;
// The ten function keys are consecutive and SHIFT adds 20h: F3 is 64h, with SHIFT 84h.
inline constexpr uint8_t kF1 = 0x62;
inline constexpr uint8_t kF10 = 0x6B;
inline constexpr uint8_t kShiftF1 = 0x82;
inline constexpr uint8_t kShiftF10 = 0x8B;
inline constexpr uint8_t kB = 0x2D;
// The number row: 1..9 are 01h..09h, 0 is 0Ah.
inline constexpr uint8_t kDigit1 = 0x01;
inline constexpr uint8_t kDigit0 = 0x0A;
// Keypad 1..9, 0 and A..Z in the order of the direct items.
inline constexpr uint8_t kKeypadDigits[10] = {kKp1, kKp2, kKp3, kKp4, kKp5, kKp6, kKp7, kKp8, kKp9, kKp0};
// Index 0 is A and 25 is Z. The codes do not follow the alphabet, so turning one into a letter
// takes a search: 2Dh is at index 1, B.
inline constexpr uint8_t kLetters[26] = {0x1D, 0x2D, 0x2B, 0x1F, 0x12, 0x20, 0x21, 0x22, 0x17,
                                         0x23, 0x24, 0x25, 0x2F, 0x2E, 0x18, 0x19, 0x10, 0x13,
                                         0x1E, 0x14, 0x16, 0x2C, 0x11, 0x2A, 0x15, 0x29};

}  // namespace qk::key
