// A terminal for end-to-end tests: a tmux server of its own (a private
// socket) with one session, driven with send-keys and read with
// capture-pane. Every wait polls against a deadline.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace qk::test {

class Tmux {
 public:
  // The socket lives in `dir`, which must exist.
  explicit Tmux(const std::string& dir, const std::string& name = "tmux");
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  static bool Available();
  // Starts `command` (run by sh) in a w x h terminal with TERM=xterm-256color.
  bool Start(const std::string& command, int w, int h);
  // The pane's text, one string a row (trailing blanks kept as tmux gives them).
  std::vector<std::string> Rows(bool attributes = false);
  std::string Text() { return Join(Rows()); }
  // tmux key names ("Enter", "S-F1", "KP1"), blank-separated.
  void Keys(const std::string& keys);
  // Bytes as the terminal would send them (a mouse report).
  void Bytes(const std::string& bytes);
  // An SGR mouse report at a terminal cell (0-based): pressed or released,
  // button code 0 left, 35 for a move with nothing held.
  void Mouse(int col, int row, int code, bool pressed);

  // The pane's value of a tmux format ("#{pane_tty}").
  std::string Format(const std::string& format);
  // The program in the pane has taken every key sent and waits for more
  // (TerminalIdle).
  bool Idle();

  static std::string Join(const std::vector<std::string>& rows);

 private:
  std::string tmux_, pane_;
  std::string tty_;  // the pane's terminal, once asked for
};

// Polls until `done` holds, at most `seconds`.
bool Until(const std::function<bool()>& done, int seconds = 10);

}  // namespace qk::test
