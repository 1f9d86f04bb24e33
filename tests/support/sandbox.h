// End-to-end test support: a temporary drive A, library files in Shift-JIS,
// and passes of the real qk_exe under the headless display.
#pragma once
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace qk::test {

// UTF-8 test text to the program's Shift-JIS.
std::string Sj(const std::string& utf8);
// Lines joined with CR LF, each converted to Shift-JIS, then the end mark.
std::string Library(const std::vector<std::string>& lines);


// The parent of a process (from /proc), 0 when it is gone.
int ParentOf(int pid);
// A process whose name (comm) is `name` among the descendants of
// `ancestor`; 0 when there is none.
int Descendant(int ancestor, const std::string& name);

inline bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

struct PassResult {
  int exitCode;
  std::string err;  // what the pass wrote to stderr
};

class Sandbox {
 public:
  Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& root() const { return root_; }
  // Host path of a file on drive A ("MENU.LB", "TMP/QK.BAT").
  std::string OnA(const std::string& rel) const { return root_ + "/a/" + rel; }
  void Write(const std::string& path, const std::string& bytes) const;
  std::string Read(const std::string& path) const;
  bool Exists(const std::string& path) const;

  // Environment of the next passes: NAME=value pairs replacing the defaults
  // (QKDISPLAY=headless, QKDRIVE_A, QKLIB=A:\MENU.LB, QKTMP=A:\, QKCLOCK,
  // QKSNAP, QKINPUT, LANGUAGE=ja); a value-less "NAME" removes one.
  std::vector<std::string> env;
  // Runs qk_exe with the event script; args become its command line.
  PassResult Run(const std::string& script, const std::vector<std::string>& args = {}) const;
  // The same without waiting: the process (program is qk_exe when empty).
  int Start(const std::string& script, const std::vector<std::string>& args = {},
            const std::string& program = "") const;
  // Waits for a process that Start began; one that has not ended after
  // `seconds` is killed (exit code 128 + 9).
  PassResult Wait(int pid, int seconds = 60) const;
  // A snapshot file written by `snap NAME` ("menu.txt").
  std::string Snap(const std::string& file) const { return Read(root_ + "/snap/" + file); }
  // One row of a text snapshot, without its trailing blanks.
  std::string SnapRow(const std::string& name, int row) const;
  // The value of one `key value` line of NAME.state ("pointer" -> "256 160").
  std::string SnapState(const std::string& name, const std::string& key) const;

 private:
  TempDir dir_{"qk-test"};
  std::string root_;
};

}  // namespace qk::test
