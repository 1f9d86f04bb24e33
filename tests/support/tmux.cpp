/*
 * Drives one private tmux server by composing shell command lines. The constructor only builds the
 * common prefix. Start opens the session qk, which the later sends and reads name as their target.
 * Screen text and format values both come back through the file pane_, overwritten by each read,
 * so calls on one object must not overlap.
 */
#include "tests/support/tmux.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/support/processes.h"
#include "tests/support/sandbox.h"
#include "tests/support/shell.h"

namespace qk::test {

Tmux::Tmux(const std::string& dir, const std::string& name)
    : tmux_("tmux -S " + ShellQuote(dir + "/" + name + ".sock") + " -f /dev/null "), pane_(dir + "/" + name + ".pane") {}

Tmux::~Tmux() { RunUnchecked(tmux_ + "kill-server >/dev/null 2>&1"); }

bool Tmux::Available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

bool Tmux::Start(const std::string& command, int w, int h) {
  // A new session has a new terminal, so Idle must ask for it again.
  tty_.clear();
  // Quoted twice: the inner quotes keep the command one argument of sh -c, the outer ones keep the
  // whole env line one argument of tmux.
  std::string cmd = tmux_ + "new-session -d -s qk -x " + std::to_string(w) + " -y " + std::to_string(h) + " " +
                    ShellQuote("env TERM=xterm-256color LANGUAGE=ja sh -c " + ShellQuote(command));
  return std::system(cmd.c_str()) == 0;
}

std::vector<std::string> Tmux::Rows(bool attributes) {
  RunUnchecked(tmux_ + "capture-pane -p " + (attributes ? "-e " : "") + "-t qk > " + ShellQuote(pane_) + " 2>/dev/null");
  std::vector<std::string> out;
  std::istringstream in(ReadFile(pane_));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

void Tmux::Keys(const std::string& keys) { RunUnchecked(tmux_ + "send-keys -t qk " + keys); }

void Tmux::Bytes(const std::string& bytes) {
  std::string hex;
  char b[4];
  for (unsigned char c : bytes) {
    // The leading blank keeps the bytes separate arguments: ESC [ becomes " 1b 5b". Four chars
    // hold the blank, two digits and the terminator.
    std::snprintf(b, sizeof b, " %02x", c);
    hex += b;
  }
  RunUnchecked(tmux_ + "send-keys -t qk -H" + hex);
}

void Tmux::Mouse(int col, int row, int code, bool pressed) {
  Bytes("\x1b[<" + std::to_string(code) + ";" + std::to_string(col + 1) + ";" + std::to_string(row + 1) +
        (pressed ? "M" : "m"));
}

std::string Tmux::Format(const std::string& format) {
  RunUnchecked(tmux_ + "display -p -t qk " + ShellQuote(format) + " > " + ShellQuote(pane_) + " 2>/dev/null");
  std::string v = ReadFile(pane_);
  while (!v.empty() && v.back() == '\n') v.pop_back();
  return v;
}

bool Tmux::Idle() {
  if (tty_.empty()) tty_ = Format("#{pane_tty}");
  // An empty answer is not kept as known, so the next call asks again.
  return !tty_.empty() && TerminalIdle(tty_);
}

std::string Tmux::Join(const std::vector<std::string>& rows) {
  std::string s;
  for (const auto& r : rows) s += r + "\n";
  return s;
}

bool Until(const std::function<bool()>& done, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  // One last look, for a condition that came true during the final sleep.
  return done();
}

}  // namespace qk::test
