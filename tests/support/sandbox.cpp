/*
 * Runs a program as a child process on a temporary drive folder and collects what it leaves
 * behind. Start writes the script, builds the environment and spawns the child; Wait polls until
 * it ends and pairs its exit code with its stderr; Run chains the two. SnapRow and SnapState then
 * pick values out of the text files in the snap folder. Passes of one Sandbox share script.txt and
 * stderr.txt, so a second Start overwrites what the first one used.
 */
#include "tests/support/sandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/sjis.h"
#include "tests/support/processes.h"

extern char** environ;

namespace qk::test {

std::string Sj(const std::string& utf8) {
  std::string out(utf8.size() + 1, '\0');
  size_t n = Utf8ToSjis(utf8.data(), utf8.size(), reinterpret_cast<uint8_t*>(out.data()), out.size());
  out.resize(n);
  return out;
}

std::string Library(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += Sj(l) + "\r\n";
  return out + "\x1a";
}

int ParentOf(int pid) {
  ProcessInfo p;
  // A zombie also gives 0, because ReadProcess refuses it.
  return ReadProcess(pid, &p) ? p.ppid : 0;
}

int Descendant(int ancestor, const std::string& name) {
  // The kernel cuts comm to 15 characters, so a longer `name` never matches.
  for (const ProcessInfo& p : ProcessesBelow(ancestor))
    if (p.comm == name) return p.pid;
  return 0;
}

Sandbox::Sandbox() : root_(dir_.path()) {
  std::filesystem::create_directories(root_ + "/a");
  std::filesystem::create_directories(root_ + "/snap");
}

void Sandbox::Write(const std::string& path, const std::string& bytes) const {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Sandbox::Read(const std::string& path) const { return ReadFile(path); }

bool Sandbox::Exists(const std::string& path) const { return std::filesystem::exists(path); }

std::string Sandbox::SnapRow(const std::string& name, int row) const {
  // Rows count from 0. A snapshot that cannot be read gives "", the same as a blank row.
  std::istringstream in(Snap(name + ".txt"));
  std::string line;
  for (int r = 0; std::getline(in, line); ++r)
    if (r == row) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      return line;
    }
  return {};
}

std::string Sandbox::SnapState(const std::string& name, const std::string& key) const {
  // The blank after the key keeps "pointer" from matching a longer key; for "pointer 256 160" the
  // value starts at index 7 + 1 = 8. The first matching line wins.
  std::istringstream in(Snap(name + ".state"));
  std::string line;
  while (std::getline(in, line))
    if (StartsWith(line, key + " ")) return line.substr(key.size() + 1);
  return {};
}

PassResult Sandbox::Run(const std::string& script, const std::vector<std::string>& args) const {
  return Wait(Start(script, args));
}

int Sandbox::Start(const std::string& script, const std::vector<std::string>& args,
                   const std::string& program) const {
  Write(root_ + "/script.txt", script);
  std::map<std::string, std::string> vars = {
      {"QKDISPLAY", "headless"},     {"QKDRIVE_A", root_ + "/a"},       {"QKLIB", "A:\\MENU.LB"},
      {"QKTMP", "A:\\"},             {"QKCLOCK", "2026-12-20T10:00:00"}, {"QKSNAP", root_ + "/snap"},
      {"QKINPUT", root_ + "/script.txt"}, {"PATH", "/usr/bin:/bin"}, {"LANGUAGE", "ja"}};
  for (const auto& e : env) {
    // Splits at the first '=', so a value may itself contain '='; "NAME=" sets an empty value
    // rather than removing the variable.
    auto eq = e.find('=');
    if (eq == std::string::npos) vars.erase(e);
    else vars[e.substr(0, eq)] = e.substr(eq + 1);
  }
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
  // The pointers refer into envStrings, which must be complete by now: growing it later could move
  // the strings.
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {program.empty() ? std::string(QK_EXE_PATH) : program};
  for (const auto& a : args) argStrings.push_back(a);
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::string errPath = root_ + "/stderr.txt";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in order before the program starts, so a relative program path would be
  // looked up from drive A's folder.
  posix_spawn_file_actions_addchdir_np(&fa, (root_ + "/a").c_str());
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

PassResult Sandbox::Wait(int pid, int seconds) const {
  if (pid < 0) return {-1, "spawn failed"};
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
    if (waited == seconds * 1000) {
      kill(pid, SIGKILL);
      // Reaps the killed child and fills status, which gives 128 + 9 = 137 below.
      waitpid(pid, &status, 0);
      break;
    }
    usleep(1000);
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {code, Read(root_ + "/stderr.txt")};
}

}  // namespace qk::test
