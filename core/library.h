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

// The roles of items past the ten pages.
inline constexpr int kEditorItem = 200;
inline constexpr int kFirstDirectItem = 201;   // keys 1..9, 0
inline constexpr int kFirstKeypadItem = 211;   // keypad 1..9, 0
inline constexpr int kFirstLetterItem = 221;   // A..Z
inline constexpr int kTimeoutItem = 247;

// Lines from the cursor; false at the end (end mark, or the end of the data).
bool ReadLine(Library& lib);
inline bool ItemExists(const Library& lib, int index) {
  return index >= 0 && index < kItems && lib.items[index].line != 0;
}

// The first position that is not library data: the end of what was read,
// never past the image.
inline uint32_t DataEnd(const Library& lib) {
  return lib.dataEnd < static_cast<uint32_t>(kImageSize) ? lib.dataEnd : static_cast<uint32_t>(kImageSize);
}
// The end of the library as loaded (what a rewrite may write), never past
// the image.
inline uint32_t LoadedEnd(const Library& lib) {
  return lib.loadedEnd < static_cast<uint32_t>(kImageSize) ? lib.loadedEnd : static_cast<uint32_t>(kImageSize);
}

}  // namespace qk
