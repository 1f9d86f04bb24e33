// The largest library the program takes, for the benchmarks and the
// allocation check: 248 items (ten full pages, the editor item, the 46
// direct items and the time-out item) with long Japanese titles, and body
// lines that fill the 57,344-byte image to its last byte, which is the end
// mark. Item 0's body is the single line "true", so running it costs
// nothing but the loop itself.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/library.h"
#include "platform/sjis.h"

namespace qk::bench {

struct FullLibrary {
  std::vector<uint8_t> bytes;            // the file, Shift-JIS, CR LF, end mark
  std::vector<std::string> tags, titles; // label and title of every item, UTF-8
};

inline FullLibrary MakeFullLibrary() {
  static const char* const kWords[] = {
      "ファイル一覧を詳しく表示", "作業フォルダのバックアップを作成", "ソースを全部ビルドしてテスト",
      "ログファイルの末尾を追いかける", "ディスクの空き容量と使用量", "ネットワークの接続状態を確認",
      "今日の予定とメモを開く", "プロセス一覧を負荷の高い順に", "古い一時ファイルを片付ける",
      "設定ファイルを編集して保存"};
  FullLibrary lib;
  auto line = [&](const std::string& s) {
    uint8_t sj[512];
    size_t n = Utf8ToSjis(s.data(), s.size(), sj, sizeof sj);
    lib.bytes.insert(lib.bytes.end(), sj, sj + n);
    lib.bytes.push_back('\r');
    lib.bytes.push_back('\n');
  };
  line("010100000000");
  for (const char* s : {"#00 5_R_ 707 C0C", "#01 7_R_ 606 B0B", "#02 6___", "#03 6___",
                        "#04 5___ 888 BBB", "#05 7___ 006 BBB", "#06 6UR_ 0F0", "#07 7U__",
                        "#08 7___ AAA EEE", "#09 5___ 707 C0C", "#10 5_R_ 808 D0D", "#11 6_R_",
                        "#50 01", "#51 99", "#52 10", "#53 00", "#54 01", "#55 01", "#56 01"})
    line(s);
  line("*SETUP");
  // Where each item's body starts, so the filler can be spread over them.
  std::vector<size_t> bodyEnd;
  for (int i = 0; i < kItems; ++i) {
    if (i < 200 && i % 20 == 0) {
      char name[16];
      std::snprintf(name, sizeof name, "*PAGE%02d", i / 20 + 1);
      line(name);
    } else if (i == 200) {
      line("*EDITOR");
    } else if (i == 201) {
      line("*DIRECT");
    } else if (i == 247) {
      line("*IDLE");
    }
    char tag[8];
    std::snprintf(tag, sizeof tag, "%03d", i + 1);
    char title[160];
    std::snprintf(title, sizeof title, "%s（項目%s・ページ%d）", kWords[i % 10], tag, i / 20 + 1);
    lib.tags.push_back(tag);
    lib.titles.push_back(title);
    char itemLine[192];
    std::snprintf(itemLine, sizeof itemLine, "/%s    %s", tag, title);
    line(itemLine);
    line("true");
    bodyEnd.push_back(lib.bytes.size());
  }
  // Filler lines go into the bodies of every item but the first, round
  // robin, until the image is full; the last byte is the end mark.
  size_t total = static_cast<size_t>(kImageSize) - 1;
  size_t fill = total > lib.bytes.size() ? total - lib.bytes.size() : 0;
  std::vector<std::string> extra(kItems);
  size_t k = 1;
  while (fill > 0) {
    size_t len = fill < 100 ? fill : 100;
    if (fill - len > 0 && fill - len < 8) len = fill - 8;
    extra[k] += "REM ";
    extra[k].append(len - 6, 'x');
    extra[k] += "\r\n";
    fill -= len;
    k = k + 1 < static_cast<size_t>(kItems) ? k + 1 : 1;
  }
  std::vector<uint8_t> out;
  out.reserve(kImageSize);
  size_t from = 0;
  for (int i = 0; i < kItems; ++i) {
    out.insert(out.end(), lib.bytes.begin() + static_cast<long>(from), lib.bytes.begin() + static_cast<long>(bodyEnd[i]));
    out.insert(out.end(), extra[i].begin(), extra[i].end());
    from = bodyEnd[i];
  }
  out.insert(out.end(), lib.bytes.begin() + static_cast<long>(from), lib.bytes.end());
  out.push_back(kEndMark);
  lib.bytes = std::move(out);
  return lib;
}

}  // namespace qk::bench
