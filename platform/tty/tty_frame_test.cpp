#include "platform/tty/tty_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/machine.h"
#include "platform/sjis.h"

namespace qk {
namespace {

class TtyFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_ = std::make_unique<Machine>();
    MachineReset(*m_);
    m_->con.cursorShown = false;
    screen_ = std::make_unique<TtyScreen>();
    frame_ = std::make_unique<TtyFrame>();
    TtyScreenInvalidate(*screen_);
  }

  std::string Encode(ColourDepth d = ColourDepth::C256) {
    static char buf[256 * 1024];
    OutBuf o{buf, sizeof buf, 0, false, nullptr, nullptr};
    ComposeFrame(*m_, d, *frame_);
    EncodeFrame(*screen_, *frame_, d, o);
    EXPECT_FALSE(o.overflow);
    return std::string(buf, o.len);
  }

  template <size_t N>
  void Text(int col, int row, const SjisText<N>& s, uint8_t attr = kAttrWhite) {
    PutText(m_->text, col, row, s.data(), static_cast<int>(s.size()), static_cast<int>(s.size()));
    FillAttr(m_->text, col, row, attr, static_cast<int>(s.size()));
  }

  void Box(int x1, int y1, int x2, int y2, uint8_t colour) { DrawBox(m_->gfx, x1, y1, x2, y2, 0, colour); }

  const TermCell& Cell(int col, int row) const { return frame_->cell[CellIndex(col, row)]; }

  std::unique_ptr<Machine> m_;
  std::unique_ptr<TtyScreen> screen_;
  std::unique_ptr<TtyFrame> frame_;
};

TEST_F(TtyFrameTest, FirstFrameIsExactThenOnlyChangesThenNothing) {
  Text(0, 0, Sjis(u8"A"));
  std::string want = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J\x1b[0;38;5;231;48;5;16mA" + std::string(79, ' ');
  for (int r = 2; r <= 25; ++r) want += "\x1b[" + std::to_string(r) + "H" + std::string(80, ' ');
  EXPECT_EQ(Encode(), want);

  Text(10, 5, Sjis(u8"Hello"));
  EXPECT_EQ(Encode(), "\x1b[6;11HHello");
  EXPECT_EQ(Encode(), "");

  // Two changes close together on a row are joined by re-sending the gap.
  Text(20, 5, Sjis(u8"ab"));
  Text(24, 5, Sjis(u8"c"));
  EXPECT_EQ(Encode(), "\x1b[21Gab  c");  // the cursor is still on that row
}

TEST_F(TtyFrameTest, CellColoursComeFromTheAttributeAndThePanelUnderIt) {
  SetPaletteEntry(m_->gfx, 7, PaletteEntry{0, 0, 6});   // G R B levels
  SetPaletteEntry(m_->gfx, 9, PaletteEntry{15, 0, 0});
  SetColourMode(m_->gfx, true);
  Box(0, 32, 639, 47, 7);  // row 2
  // A one-pixel bevel along the band's top in another colour must not count.
  DrawLine(m_->gfx, 0, 32, 639, 32, 9);
  Text(0, 2, Sjis(u8"N"), 0xA1);                        // G and B: cyan
  Text(1, 2, Sjis(u8"R"), 0x41 | kAttrReverse);         // red, reverse
  Text(2, 2, Sjis(u8"U"), 0xE1 | kAttrUnderline | kAttrBlink);
  Text(3, 2, Sjis(u8"H"), 0xE0);                        // not shown
  Encode(ColourDepth::True);
  const uint32_t navy = 0x000066, red = 0xFF0000, cyan = 0x00FFFF;
  EXPECT_EQ(Cell(0, 2).fg, cyan);
  EXPECT_EQ(Cell(0, 2).bg, navy);
  EXPECT_EQ(Cell(1, 2).fg, navy);  // reverse: the glyph shows the graphics
  EXPECT_EQ(Cell(1, 2).bg, red);
  EXPECT_EQ(Cell(2, 2).flags, kCellUnderline | kCellBlink);
  EXPECT_EQ(Cell(3, 2).glyph[0], ' ');
  EXPECT_EQ(Cell(3, 2).bg, navy);
  // Blanks carry no foreground, so colour runs are not broken by them.
  EXPECT_EQ(Cell(10, 2).fg, kNoColour);
  // The 8-colour mode shows palette numbers 8..15 as 0..7.
  SetColourMode(m_->gfx, false);
  Box(0, 64, 639, 79, 9);
  Encode(ColourDepth::True);
  EXPECT_EQ(Cell(5, 4).bg, 0x0000FFu);  // entry 1 of the default palette: blue
}

TEST_F(TtyFrameTest, TwoCellCharactersKeepTheRowAligned) {
  Text(0, 0, Sjis(u8"あ←B"));
  Encode();
  EXPECT_EQ(Cell(0, 0).width, 2);
  EXPECT_EQ(Cell(1, 0).width, 0);
  EXPECT_EQ(Cell(0, 0).flags & kCellAmbiguous, 0);
  EXPECT_EQ(Cell(2, 0).flags & kCellAmbiguous, kCellAmbiguous);
  Text(0, 0, Sjis(u8"い→C"));
  // The kana goes as it is; the arrow paints both columns, is drawn over
  // them and is followed by a move to the column after it.
  EXPECT_EQ(Encode(), "\x1b[H\xe3\x81\x84  \x1b[3G\xe2\x86\x92\x1b[5G" "C");
  // A half without its other half shows as a blank.
  PutCell(m_->text, 10, 1, DecodeCell(m_->text.ch[0]).twoByte ? m_->text.ch[0] : 0);
  Encode();
  EXPECT_EQ(Cell(10, 1).glyph[0], ' ');
  EXPECT_EQ(Cell(10, 1).width, 1);
}

TEST_F(TtyFrameTest, CursorIsShownWhereTheConsoleHasIt) {
  Encode();
  m_->con.cursorShown = true;
  m_->con.col = 4;
  m_->con.row = 2;
  EXPECT_EQ(Encode(), "\x1b[3;5H\x1b[?25h");
  EXPECT_EQ(Encode(), "");
  // Drawing hides it meanwhile, so it does not flicker across the screen.
  Text(0, 0, Sjis(u8"x"));
  EXPECT_EQ(Encode(), "\x1b[?25l\x1b[H\x1b[38;5;231mx\x1b[3;5H\x1b[?25h");
  m_->con.cursorShown = false;
  EXPECT_EQ(Encode(), "\x1b[?25l");
}

TEST_F(TtyFrameTest, ColourDepthsWriteTheirOwnSequences) {
  Text(0, 0, Sjis(u8"A"), 0x41);  // red on black
  std::string t = Encode(ColourDepth::True);
  EXPECT_NE(t.find("\x1b[0;38;2;255;0;0;48;2;0;0;0mA"), std::string::npos);
  TtyScreenInvalidate(*screen_);
  EXPECT_NE(Encode(ColourDepth::C256).find("\x1b[0;38;5;196;48;5;16mA"), std::string::npos);
  TtyScreenInvalidate(*screen_);
  EXPECT_NE(Encode(ColourDepth::C16).find("\x1b[0;91;40mA"), std::string::npos);
}

// A menu-like screen: label buttons and title bands on rows 2..21, the
// selected row highlighted in palette 9 with its own attributes.
class TtyMenuFrameTest : public TtyFrameTest {
 protected:
  void Row(int r, bool selected, bool japanese) {
    Box(0, 16 * r, 40, 16 * r + 15, selected ? 9 : 5);
    DrawLine(m_->gfx, 0, 16 * r, 39, 16 * r, selected ? 9 : 6);
    Box(41, 16 * r, 639, 16 * r + 15, selected ? 9 : 7);
    DrawLine(m_->gfx, 41, 16 * r, 638, 16 * r, selected ? 9 : 8);
    uint8_t label = selected ? 0x81 : kAttrWhite, title = selected ? 0x01 : kAttrWhite;
    char num[4] = {static_cast<char>('0' + (r - 1) / 100), static_cast<char>('0' + (r - 1) / 10 % 10),
                   static_cast<char>('0' + (r - 1) % 10), 0};
    PutText(m_->text, 1, r, reinterpret_cast<const uint8_t*>(num), 3, 3);
    FillAttr(m_->text, 0, r, label, 5);
    FillAttr(m_->text, 5, r, title, 75);
    if (japanese) Text(6, r, Sjis(u8"日本語の項目タイトル【例】・テスト"), title);
    else Text(6, r, Sjis(u8"Edit the system configuration"), title);
  }

  void Screen(bool japanese) {
    for (int i = 0; i < 16; ++i) SetPaletteEntry(m_->gfx, i, PaletteEntry{static_cast<uint8_t>(i), 3, static_cast<uint8_t>(15 - i)});
    SetColourMode(m_->gfx, true);
    Box(0, 0, 639, 31, 1);
    Box(0, 352, 639, 383, 12);
    Text(1, 0, Sjis(u8"QK  A:\\MENU.LB"));
    Text(1, 22, Sjis(u8"[ESC]終了 [ｽﾍﾟｰｽ]内容 f1..f10  ← → ↑↓ [ﾘﾀｰﾝ]実行 [XFER]編集"));
    for (int r = 2; r <= 21; ++r) Row(r, r == 2, japanese);
  }
};

TEST_F(TtyMenuFrameTest, SelectionMovePageChangeAndFirstFrameStayWithinTheirBudgets) {
  for (bool japanese : {false, true}) {
    SetUp();
    Screen(japanese);
    size_t first = Encode(ColourDepth::True).size();
    EXPECT_LE(first, 24u * 1024) << japanese;
    Row(2, false, japanese);
    Row(3, true, japanese);
    size_t move = Encode(ColourDepth::True).size();
    EXPECT_GT(move, 0u);
    EXPECT_LE(move, 400u) << japanese;
    // A page change: every title rewritten.
    for (int r = 2; r <= 21; ++r) {
      ClearText(m_->text, 0x20, kAttrWhite);
      Row(r, r == 2, !japanese);
    }
    size_t page = Encode(ColourDepth::True).size();
    EXPECT_LE(page, 8u * 1024) << japanese;
    EXPECT_EQ(Encode(ColourDepth::True).size(), 0u);
  }
}

}  // namespace
}  // namespace qk
