// The editor's copy of a library and the way back, over the corpus and
// over the bytes a code table alone would not give back.
#include "library/edit_copy.h"

#include <gtest/gtest.h>

#include "tests/corpus/corpus.h"

namespace qk {
namespace {

std::string Back(const std::string& file, const std::string& edited, bool* ok = nullptr) {
  const EditCopy copy = MakeEditCopy(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  const EditBack back = FromEditCopy(copy, edited);
  if (ok) *ok = back.ok;
  return back.bytes;
}

std::string Copy(const std::string& file) {
  return MakeEditCopy(reinterpret_cast<const uint8_t*>(file.data()), file.size()).text;
}

TEST(EditCopy, UnchangedCopyGivesEveryCorpusFileBack) {
  for (const corpus::Case& c : corpus::Cases()) {
    bool ok = false;
    const std::string back = Back(c.bytes, Copy(c.bytes), &ok);
    EXPECT_TRUE(ok) << c.name;
    // Lines that all end in CR LF before the end mark: byte for byte.
    const size_t mark = c.bytes.find('\x1a');
    const std::string content = c.bytes.substr(0, mark);
    bool crlf = mark != std::string::npos && (content.empty() || content.ends_with("\r\n"));
    for (size_t i = 0; crlf && (i = content.find('\n', i)) != std::string::npos; ++i) {
      crlf = content[i - 1] == '\r';
    }
    if (crlf) {
      EXPECT_EQ(back, c.bytes) << c.name;
    }
  }
}

TEST(EditCopy, LinesAndBytesTheEditorCannotShowSurviveAnEdit) {
  // 纊 has two codes (ED40, FA5C); 80h has no character; a CR stands alone.
  const std::string file = "010100000000\r\nA \xED\x40\r\nB \xFA\x5C\r\nA \xED\x40\r\nC \x80 x\ry\r\nold\r\n\x1a tail";
  std::string text = Copy(file);
  EXPECT_EQ(text, "010100000000\nA 纊\nB 纊\nA 纊\nC \U0010FF80 x\U0010FF0Dy\nold\n");
  text.replace(text.find("old"), 3, "新");
  EXPECT_EQ(Back(file, text), "010100000000\r\nA \xED\x40\r\nB \xFA\x5C\r\nA \xED\x40\r\nC \x80 x\ry\r\n\x90\x56\r\n\x1a tail");
  // A new line of the same text gets the character's own code.
  EXPECT_NE(Back(file, text + "D 纊\n").find("\r\nD \xFA\x5C\r\n\x1a"), std::string::npos);
  // What an editor may add: a byte-order mark, CR LF, no last LF.
  EXPECT_EQ(Back("a\r\nb\r\n\x1a", "\xEF\xBB\xBF" "a\r\nb"), "a\r\nb\r\n\x1a");
  // No end mark: one is added; lines end in CR LF.
  EXPECT_EQ(Back("a\nb", "a\nb\nc\n"), "a\r\nb\r\nc\r\n\x1a");
}

TEST(EditCopy, FirstCharacterWithoutCodeIsPlaced) {
  struct Case {
    const char* edited;
    uint32_t line, column, character;
  } cases[] = {
      {"ok\nab é\n", 2, 4, 0xE9},
      {"ok\nok\n😀\n", 3, 1, 0x1F600},
      {"\xff\xfe bad\n", 1, 1, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    const EditCopy copy = MakeEditCopy(reinterpret_cast<const uint8_t*>("x\r\n\x1a"), 4);
    const EditBack back = FromEditCopy(copy, c.edited);
    EXPECT_FALSE(back.ok) << c.edited;
    EXPECT_EQ(back.line, c.line) << c.edited;
    EXPECT_EQ(back.column, c.column) << c.edited;
    EXPECT_EQ(back.character, c.character) << c.edited;
  }
}

}  // namespace
}  // namespace qk
