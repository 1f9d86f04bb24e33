// Whole passes of the program run inside the test process: a temporary
// drive A, libraries built from UTF-8 lines, an input feeder that follows
// the headless idle rule, and a record of every screen a key answered.
// Header-only so the reliability tests need nothing but their own folder.
#pragma once
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/pass.h"
#include "core/messages.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/script.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/sjis.h"
#include "platform/text_plane.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_dir.h"

namespace qk::rel {

inline std::string Sj(const std::string& utf8) {
  std::string out(utf8.size() * 2 + 4, '\0');
  size_t n = Utf8ToSjis(utf8.data(), utf8.size(), reinterpret_cast<uint8_t*>(out.data()), out.size());
  out.resize(n);
  return out;
}

// Lines (UTF-8) joined with CR LF after each, then the end mark.
inline std::string Lib(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += Sj(l) + "\r\n";
  s += '\x1a';
  return s;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Every path below root (folders end in "/"), sorted.
inline void ListTree(const std::string& root, const std::string& rel, std::vector<std::string>& out) {
  DIR* d = ::opendir((root + "/" + rel).c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string r = rel.empty() ? n : rel + "/" + n;
    struct stat st;
    if (::lstat((root + "/" + r).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      out.push_back(r + "/");
      ListTree(root, r, out);
    } else {
      out.push_back(r);
    }
  }
  ::closedir(d);
}

inline std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> out;
  ListTree(root, "", out);
  std::sort(out.begin(), out.end());
  return out;
}

// A temporary folder tree, removed with everything in it.
struct TempTree {
  test::TempDir dir{"qkrel"};
  std::string root = dir.path();
};

using test::ScreenText;

inline bool Holds(const std::string& screen, Message m) {
  return screen.find(std::string(reinterpret_cast<const char*>(m.text), static_cast<size_t>(m.len))) !=
         std::string::npos;
}

// Every message the error exit can show.
inline std::vector<Message> ErrorMessages() {
  return {Msg(kJapaneseTexts.createError),  Msg(kJapaneseTexts.runBatchNotCreated), Msg(kJapaneseTexts.noLibrary), Msg(kJapaneseTexts.error),
          Msg(kJapaneseTexts.seekError),    Msg(kJapaneseTexts.batchNotWritten),    Msg(kJapaneseTexts.renameError), Msg(kJapaneseTexts.noPageFile),
          Msg(kJapaneseTexts.readError),    Msg(kJapaneseTexts.noRoom),             Msg(kJapaneseTexts.writeError)};
}

struct Outcome {
  int code = -1;
  // The screen each input event met, and the screen at the end of the pass.
  std::vector<std::string> screens;
  std::string last;
  bool scriptEnded = false;  // the pass ran out of input: it was still waiting
  // Screens that showed the error prompt, and whether each named a message.
  int errorScreens = 0;
  int unnamedErrors = 0;
};

// Feeds the events of a script with the idle rule of the headless display.
struct Feeder {
  std::vector<ScriptEvent> events;
  size_t next = 0;
  int stepsLeft = 0;
  size_t typePos = 0;
  Outcome* out = nullptr;
};

// Row r of a screen from ScreenText.
inline std::string Row(const std::string& screen, int r) {
  size_t at = 0;
  for (int i = 0; i < r; ++i) {
    at = screen.find('\n', at);
    if (at == std::string::npos) return {};
    ++at;
  }
  size_t end = screen.find('\n', at);
  return screen.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

inline bool StartsWith(const std::string& row, Message m) {
  return row.compare(0, static_cast<size_t>(m.len), reinterpret_cast<const char*>(m.text), static_cast<size_t>(m.len)) == 0;
}

// The error exit's screen: the message on row 1 after the bell and CR LF,
// its prompt on row 3.
inline void NoteScreen(Outcome& o, const TextPlane& t) {
  std::string s = ScreenText(t);
  if (StartsWith(Row(s, 3), Msg(kJapaneseTexts.pressAnyKey))) {
    ++o.errorScreens;
    bool named = false;
    for (Message m : ErrorMessages()) named = named || StartsWith(Row(s, 1), m);
    if (!named) ++o.unnamedErrors;
  }
  o.screens.push_back(std::move(s));
}

inline void FeederPoll(void* ctx, Machine& m, int idlePolls) {
  Feeder& f = *static_cast<Feeder*>(ctx);
  if (idlePolls < 2) return;
  if (f.stepsLeft == 0) {
    if (f.next >= f.events.size()) {
      f.out->scriptEnded = true;
      throw PassEnd{2};
    }
    ++f.next;
    f.stepsLeft = f.events[f.next - 1].count > 0 ? f.events[f.next - 1].count : 1;
    f.typePos = 0;
    NoteScreen(*f.out, m.text);
  }
  --f.stepsLeft;
  ApplyInputStep(m, f.events[f.next - 1], &f.typePos);
  m.idlePolls = 0;
}

inline void PresentNothing(void*, Machine&) {}

// Parses a script (the headless event syntax, "\n" between lines). Bad lines
// are a fault of the test itself.
inline bool ParseScript(const std::string& script, std::vector<ScriptEvent>& out, std::string* bad) {
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    auto ev = std::make_unique<ScriptEvent>();
    const char* reason = nullptr;
    LineKind k = ParseScriptLine(line.data(), line.size(), ev.get(), &reason);
    if (k == LineKind::Bad) {
      if (bad) *bad = line + ": " + (reason ? reason : "?");
      return false;
    }
    if (k == LineKind::Event) out.push_back(*ev);
  }
  return true;
}

struct PassSetup {
  std::vector<std::string> env;   // NAME=value
  std::vector<std::string> args;  // the command line after the program name
  std::string script;
  bool mouse = false;
  DosFaults faults{};
  std::string cwd;  // the process's current directory during the pass
};

// One pass in the given program object, from its power-on state.
inline Outcome RunInProcess(Program& p, const PassSetup& s) {
  Outcome o;
  std::vector<const char*> envp;
  for (const auto& e : s.env) envp.push_back(e.c_str());
  envp.push_back(nullptr);
  std::vector<const char*> argv{"qk_exe"};
  for (const auto& a : s.args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  // DosInit also closes whatever an earlier pass (a stopped one) left open.
  DosInit(p.m, static_cast<int>(argv.size() - 1), argv.data(), envp.data());
  Feeder f;
  f.out = &o;
  std::string bad;
  if (!ParseScript(s.script, f.events, &bad)) {
    o.last = "bad script line " + bad;
    return o;
  }
  p.m.host = HostOps{&f, FeederPoll, PresentNothing};
  p.m.mouse.present = s.mouse;
  p.m.mouse.buttonsCount = s.mouse ? 2 : 0;
  ProgramReset(p);
  p.m.dos.faults = s.faults;
  char old[4096] = "";
  if (!s.cwd.empty() && (!::getcwd(old, sizeof old) || ::chdir(s.cwd.c_str()) != 0)) {
    o.last = "cannot enter " + s.cwd;
    return o;
  }
  o.code = RunPass(p);
  if (!s.cwd.empty() && ::chdir(old) != 0) o.last = "cannot go back to " + std::string(old);
  o.last = ScreenText(p.m.text);
  NoteScreen(o, p.m.text);
  o.screens.pop_back();
  p.m.host = HostOps{};
  // A stopped process leaves its files to the system, which closes them.
  DosInit(p.m, 0, nullptr, envp.data());
  return o;
}

// A drive A with the usual layout (A:\MENU.LB, batch directory A:\TMP\)
// and a current directory, both inside one temporary tree, so that
// whatever a pass writes, on the drive or relative, is seen in the tree.
struct Drive {
  TempTree tree;
  std::string a;    // host folder of drive A
  std::string cwd;  // the current directory of the passes
  Drive() : a(tree.root + "/a"), cwd(tree.root + "/cwd") {
    ::mkdir(a.c_str(), 0755);
    ::mkdir((a + "/TMP").c_str(), 0755);
    ::mkdir(cwd.c_str(), 0755);
  }
  std::string On(const std::string& rel) const { return a + "/" + rel; }
  std::vector<std::string> Env() const {
    return {"QKDRIVE_A=" + a, "QKLIB=A:\\MENU.LB", "QKTMP=A:\\TMP\\", "QKCLOCK=2026-01-02T03:04:05",
            "PATH=/usr/bin:/bin"};
  }
};

}  // namespace qk::rel
