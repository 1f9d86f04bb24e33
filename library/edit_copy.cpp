// The editor's copy of a library and the way back.
#include "library/edit_copy.h"

#include "core/library.h"
#include "platform/sjis.h"

namespace qk {

namespace {

constexpr uint32_t kRawBase = 0x10FF00;
constexpr uint8_t kCR = 0x0D, kLF = 0x0A;

void PutUtf8(std::string& out, uint32_t u) {
  char tmp[4];
  out.append(tmp, EncodeUtf8(u, tmp));
}

// One line's text (no line end) as UTF-8.
std::string LineToUtf8(const uint8_t* s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n;) {
    const uint8_t b = s[i];
    if (b == kCR) {  // a CR inside a line would end it in some editors
      PutUtf8(out, kRawBase + b);
      ++i;
      continue;
    }
    uint16_t code = b;
    size_t used = 1;
    if (IsSjisLead(b) && i + 1 < n) {
      code = static_cast<uint16_t>((b << 8) | s[i + 1]);
      used = 2;
    }
    const uint32_t u = SjisToUnicode(code);
    if (u == 0 && code != 0) {
      PutUtf8(out, kRawBase + b);  // its trail, if any, is looked at on its own
      ++i;
      continue;
    }
    PutUtf8(out, u);
    i += used;
  }
  return out;
}

// One line of the copy back to Shift-JIS; false at the first character
// that has no code (*col is its place, *ch the character).
bool LineToSjis(const std::string& text, std::string& out, uint32_t* col, uint32_t* ch) {
  const char8_t* s = reinterpret_cast<const char8_t*>(text.data());
  const size_t n = text.size();
  uint32_t column = 0;
  for (size_t i = 0; i < n;) {
    ++column;
    const size_t at = i;
    const uint32_t u = Utf8Next(s, n, i);
    if (u == 0xFFFD && !(i - at == 3 && text.compare(at, 3, "\xEF\xBF\xBD") == 0)) {
      *col = column;
      *ch = 0xFFFFFFFF;
      return false;
    }
    if (u >= kRawBase && u <= kRawBase + 0xFF) {
      out += static_cast<char>(u - kRawBase);
      continue;
    }
    const uint16_t c = UnicodeToSjis(u);
    if (c == 0 && u != 0) {
      *col = column;
      *ch = u;
      return false;
    }
    if (c > 0xFF) out += static_cast<char>(c >> 8);
    out += static_cast<char>(c);
  }
  return true;
}

}  // namespace

EditCopy MakeEditCopy(const uint8_t* data, size_t n) {
  EditCopy copy;
  size_t end = 0;
  while (end < n && data[end] != kEndMark) ++end;
  copy.tail.assign(reinterpret_cast<const char*>(data) + end, n - end);
  for (size_t i = 0; i < end;) {
    size_t e = i;
    while (e < end && data[e] != kLF) ++e;
    size_t textEnd = e;
    if (e < end && textEnd > i && data[textEnd - 1] == kCR) --textEnd;
    const std::string text = LineToUtf8(data + i, textEnd - i);
    std::string back;
    uint32_t col = 0, ch = 0;
    const std::string own(reinterpret_cast<const char*>(data) + i, textEnd - i);
    if (!LineToSjis(text, back, &col, &ch) || back != own) copy.exact[text].push_back(own);
    copy.text += text;
    copy.text += '\n';
    i = e < end ? e + 1 : e;
  }
  return copy;
}

EditBack FromEditCopy(const EditCopy& copy, const std::string& edited) {
  EditBack back{true, 0, 0, 0, {}};
  size_t i = edited.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte-order mark an editor added
  uint32_t line = 0;
  std::map<std::string, size_t> used;  // originals of each text taken so far
  while (i < edited.size()) {
    size_t e = edited.find('\n', i);
    if (e == std::string::npos) e = edited.size();
    std::string text = edited.substr(i, e - i);
    if (!text.empty() && text.back() == '\r') text.pop_back();  // an editor that wrote CR LF
    ++line;
    auto it = copy.exact.find(text);
    if (it != copy.exact.end()) {
      size_t& n = used[text];
      back.bytes += it->second[n < it->second.size() ? n : it->second.size() - 1];
      ++n;
    } else if (!LineToSjis(text, back.bytes, &back.column, &back.character)) {
      back.ok = false;
      back.line = line;
      return back;
    }
    back.bytes += "\r\n";
    i = e + 1;
  }
  back.bytes += copy.tail.empty() ? std::string(1, static_cast<char>(kEndMark)) : copy.tail;
  return back;
}

}  // namespace qk
