// The shell's quoting, followed byte by byte (shell_context.h). Only what
// decides quoting is read: quotes, "\", $( $(( ${ and backquotes, and
// the parentheses inside $(. Everything else is a plain byte.
#include "batch/shell_context.h"

namespace qk {
namespace {

enum Frame : uint8_t {
  kTop,         // the command line itself
  kParen,       // $( ... ) and $(( ... )): a command line of its own
  kBack,        // ` ... `: a command line of its own
  kDouble,      // " ... "
  kSingle,      // ' ... '
  kBrace,       // ${ ... } outside double quotes
  kBraceQuoted  // ${ ... } inside double quotes
};

Frame Top(const ShellContext& c) {
  if (c.depth <= 0) return kTop;
  return static_cast<Frame>(c.frame[(c.depth <= kShellNesting ? c.depth : kShellNesting) - 1]);
}

void Push(ShellContext& c, Frame f) {
  if (c.depth < kShellNesting) {
    c.frame[c.depth] = f;
    c.parens[c.depth] = 0;
  }
  ++c.depth;
}

void Pop(ShellContext& c) {
  if (c.depth > 0) --c.depth;
}

bool InQuotes(Frame f) { return f == kDouble || f == kBraceQuoted; }

void Step(ShellContext& c, char ch) {
  Frame f = Top(c);
  bool dollar = c.dollar;
  c.dollar = false;
  if (c.escaped) {
    c.escaped = false;
    return;
  }
  if (f == kSingle) {
    if (ch == '\'') Pop(c);
    return;
  }
  if (dollar && (ch == '(' || ch == '{')) {
    if (ch == '(') Push(c, kParen);
    else Push(c, InQuotes(f) ? kBraceQuoted : kBrace);
    return;
  }
  switch (ch) {
    case '\\': c.escaped = true; return;
    case '$': c.dollar = true; return;
    case '`':
      if (f == kBack) Pop(c);
      else Push(c, kBack);
      return;
    case '"':
      if (f == kDouble) Pop(c);
      else Push(c, kDouble);
      return;
    case '\'':
      if (!InQuotes(f)) Push(c, kSingle);
      return;
    case '}':
      if (f == kBrace || f == kBraceQuoted) Pop(c);
      return;
    case '(':
      if (f == kParen && c.depth <= kShellNesting) ++c.parens[c.depth - 1];
      return;
    case ')':
      if (f != kParen) return;
      if (c.depth <= kShellNesting && c.parens[c.depth - 1] > 0) --c.parens[c.depth - 1];
      else Pop(c);
      return;
    default: return;
  }
}

}  // namespace

void ShellContextStart(ShellContext& c) {
  c.depth = 0;
  c.escaped = false;
  c.dollar = false;
}

void ShellContextFeed(ShellContext& c, const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) Step(c, s[i]);
}

ShellQuoting ShellContextQuoting(const ShellContext& c) {
  switch (Top(c)) {
    case kSingle: return ShellQuoting::Single;
    case kDouble:
    case kBraceQuoted: return ShellQuoting::Double;
    default: return ShellQuoting::None;
  }
}

}  // namespace qk
