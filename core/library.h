// The library file in memory: the image, the item table, the line reader and
// the resume record.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qk {

inline constexpr int kImageSize = 57344;  // 56 blocks of 1,024
inline constexpr int kBlock = 1024;
inline constexpr int kItems = 248;
inline constexpr int kLineBuf = 128;
inline constexpr uint8_t kEndMark = 0x1A;

struct ItemEntry {
  uint16_t pos;   // image position of the item line
  uint16_t line;  // its line number; 0 = empty entry
};

struct Library {
  uint16_t handle;
  uint8_t image[kImageSize];
  uint32_t dataEnd;   // bytes read into the image; nothing at or after it is data
  uint32_t fileSize;
  bool truncated;
  uint32_t loadedEnd; // the end of the library as loaded (what a rewrite may write)
  uint32_t cursor;
  uint32_t lineStart;
  uint8_t lineBuf[kLineBuf];
  int lineLen;        // bytes in lineBuf
  uint32_t lineCounter;
  ItemEntry items[kItems];
};

struct Program;

// Lines from the cursor; false at the end (end mark, or the end of the data).
bool ReadLine(Library& lib);
inline bool ItemExists(const Library& lib, int index) {
  return index >= 0 && index < kItems && lib.items[index].line != 0;
}

}  // namespace qk
