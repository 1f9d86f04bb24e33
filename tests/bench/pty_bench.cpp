// Drives full-screen programs on pseudo-terminals of 80 x 25 and measures
// what a person at the terminal waits for and what the terminal is sent:
// the time to the first complete frame (and the page faults taken by
// then), the bytes of that frame and of a selection move and a page
// change, the CPU and wake-ups of an idle menu, its peak memory, the
// loop's RETURN-to-menu cycle against its floor, the time from ESC to the
// end on a terminal that answers and on one that does not, and the heap
// allocations after the first frame. A frame counts as complete when the
// output has gone quiet for a short interval; its time is that of its last
// byte. The clock of a start is read by the child itself just before its
// execve, so the fork and the pseudo-terminal's set-up count for nobody.
// The floors are programs with the same frame built in: static C and C++
// ones and one without any C library.
//
// The terminal is played as a real one would: the primary device-attributes
// request (CSI c) is answered, every other query is left unanswered.
#include <fcntl.h>
#include <sched.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

int g_quietMs = 30;

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

struct Session {
  std::string name;
  pid_t pid = -1;
  int fd = -1;
  int64_t spawnNs = 0;
  int64_t firstByteNs = 0;
  int64_t lastByteNs = 0;
  std::string out;    // everything the program wrote
  std::vector<std::pair<size_t, int64_t>> chunks;  // end offset in out, arrival time of each read
  int daState = 0;    // progress through ESC [ [0] c
  bool answerDA = true;  // false: a terminal that never answers
  bool hungUp = false;
  bool exited = false;
  int status = 0;
  rusage ru{};
};

std::vector<std::string> g_env;  // the children's environment

// Where a child writes the clock just before its execve: a page shared
// with every child, one slot a start.
volatile int64_t* g_execClock = nullptr;

int64_t ExecClock(int64_t forkNs) {
  // The child sets it within moments of the fork; a child that never gets
  // there has failed to start, and the fork's clock stands in.
  for (int64_t until = NowNs() + 2000000000LL; *g_execClock == 0 && NowNs() < until;) sched_yield();
  return *g_execClock != 0 ? *g_execClock : forkNs;
}

void BuildEnv() {
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    if (s.rfind("TERM=", 0) == 0 || s.rfind("COLORTERM=", 0) == 0 || s.rfind("LANG=", 0) == 0 ||
        s.rfind("LC_ALL=", 0) == 0 || s.rfind("QKDISPLAY=", 0) == 0 || s.rfind("TMUX", 0) == 0)
      continue;
    g_env.push_back(s);
  }
  g_env.push_back("TERM=xterm-256color");
  g_env.push_back("LANG=C.UTF-8");
  g_env.push_back("LC_ALL=C.UTF-8");
}

Session Spawn(const std::string& name, const std::vector<std::string>& argv,
              const std::vector<std::string>& extraEnv = {}, const std::string& stdinFile = "",
              bool answerDA = true) {
  Session s;
  s.name = name;
  s.answerDA = answerDA;
  // The extra entries replace any of the same name.
  std::vector<std::string> env;
  for (const std::string& e : g_env) {
    bool replaced = false;
    for (const std::string& x : extraEnv)
      if (e.compare(0, e.find('='), x, 0, x.find('=')) == 0) replaced = true;
    if (!replaced) env.push_back(e);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> av, ev;
  for (auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
  av.push_back(nullptr);
  for (auto& e : env) ev.push_back(const_cast<char*>(e.c_str()));
  ev.push_back(nullptr);
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (g_execClock == nullptr) {
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
      std::perror("mmap");
      std::exit(1);
    }
    g_execClock = static_cast<volatile int64_t*>(page);
  }
  *g_execClock = 0;
  int64_t forkNs = NowNs();
  s.pid = forkpty(&s.fd, nullptr, nullptr, &ws);
  if (s.pid < 0) {
    std::perror("forkpty");
    std::exit(1);
  }
  if (s.pid == 0) {
    if (!stdinFile.empty()) {  // the choices of a picker that reads them there (the terminal is /dev/tty)
      int in = open(stdinFile.c_str(), O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0) _exit(127);
      close(in);
    }
    *g_execClock = NowNs();
    execve(av[0], av.data(), ev.data());
    std::perror(av[0]);
    _exit(127);
  }
  s.spawnNs = ExecClock(forkNs);
  fcntl(s.fd, F_SETFL, fcntl(s.fd, F_GETFL) | O_NONBLOCK);
  return s;
}

void Send(Session& s, const std::string& bytes);

// An arrow key as the terminal sends it: in the application cursor-key
// mode (DECCKM, which curses programs switch on) as ESC O x.
std::string Arrow(const Session& s, char dir) {
  size_t on = s.out.rfind("\x1b[?1h"), off = s.out.rfind("\x1b[?1l");
  bool app = on != std::string::npos && (off == std::string::npos || on > off);
  return std::string(app ? "\x1bO" : "\x1b[") + dir;
}

void Send(Session& s, const std::string& bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = write(s.fd, bytes.data() + off, bytes.size() - off);
    if (n > 0) off += static_cast<size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
  }
}

// Answers every primary device-attributes request in the output.
void Scan(Session& s, const char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char c = data[i];
    switch (s.daState) {
      case 0: s.daState = c == '\x1b' ? 1 : 0; break;
      case 1: s.daState = c == '[' ? 2 : c == '\x1b' ? 1 : 0; break;
      case 2:
      case 3:
        if (c == 'c') {
          if (s.answerDA) Send(s, "\x1b[?62;c");
          s.daState = 0;
        } else if (c == '0' && s.daState == 2) {
          s.daState = 3;
        } else {
          s.daState = c == '\x1b' ? 1 : 0;
        }
        break;
    }
  }
}

// Reads what is there; true when something came.
bool ReadSome(Session& s) {
  char buf[65536];
  bool any = false;
  for (;;) {
    ssize_t n = read(s.fd, buf, sizeof buf);
    if (n > 0) {
      s.lastByteNs = NowNs();
      if (s.firstByteNs == 0) s.firstByteNs = s.lastByteNs;
      s.out.append(buf, static_cast<size_t>(n));
      s.chunks.emplace_back(s.out.size(), s.lastByteNs);
      Scan(s, buf, static_cast<size_t>(n));
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno == EIO)) s.hungUp = true;
    break;
  }
  return any;
}

// Waits for input on any of the sessions for up to ms.
void PumpAll(std::vector<Session*> ss, int ms) {
  std::vector<pollfd> fds;
  for (Session* s : ss)
    if (!s->hungUp) fds.push_back({s->fd, POLLIN, 0});
  if (fds.empty()) {
    usleep(static_cast<useconds_t>(ms) * 1000);
    return;
  }
  poll(fds.data(), fds.size(), ms);
  for (Session* s : ss)
    if (!s->hungUp) ReadSome(*s);
}

// Waits up to firstMs for the program to write something after `from` (by
// default: anything new), then reads until the output has been quiet for
// the quiet interval (or the program hung up, or maxMs passed); returns
// the time of the last byte, or 0 when nothing came.
int64_t WaitQuiet(Session& s, int firstMs = 10000, int maxMs = 20000, size_t from = std::string::npos) {
  int64_t start = NowNs();
  if (from == std::string::npos || from > s.out.size()) from = s.out.size();
  int64_t last = 0;
  for (;;) {
    int64_t now = NowNs();
    if (s.hungUp || (now - start) / 1000000 > maxMs) break;
    int waitMs;
    if (s.out.size() == from) {
      waitMs = static_cast<int>(firstMs - (now - start) / 1000000);
      if (waitMs <= 0) break;
    } else {
      last = s.lastByteNs;
      waitMs = static_cast<int>(g_quietMs - (now - last) / 1000000);
      if (waitMs <= 0) break;
    }
    pollfd p{s.fd, POLLIN, 0};
    poll(&p, 1, waitMs);
    ReadSome(s);
  }
  return s.out.size() == from ? 0 : s.lastByteNs;
}

// After a key: the answer may be nothing at all, so the first byte is
// waited for a limited time.
int64_t WaitAnswer(Session& s) { return WaitQuiet(s, 1000); }

// When the byte at `offset` of the output arrived.
int64_t ArrivalOf(const Session& s, size_t offset) {
  auto it = std::upper_bound(s.chunks.begin(), s.chunks.end(), offset,
                             [](size_t off, const std::pair<size_t, int64_t>& c) { return off < c.first; });
  return it == s.chunks.end() ? 0 : it->second;
}

// Waits until `marker` appears in the output after `from`; returns its end.
size_t WaitFor(Session& s, const std::string& marker, size_t from, int maxMs = 10000) {
  int64_t until = NowNs() + int64_t{maxMs} * 1000000;
  for (;;) {
    size_t at = s.out.find(marker, from);
    if (at != std::string::npos) return at + marker.size();
    if (s.hungUp || NowNs() > until) return std::string::npos;
    PumpAll({&s}, 20);
  }
}

void Reap(Session& s, int graceMs) {
  if (s.exited) return;
  int64_t until = NowNs() + int64_t{graceMs} * 1000000;
  for (int sig : {0, SIGTERM, SIGKILL}) {
    if (sig != 0) kill(s.pid, sig);
    for (;;) {
      pid_t r = wait4(s.pid, &s.status, WNOHANG, &s.ru);
      if (r == s.pid) {
        s.exited = true;
        close(s.fd);
        return;
      }
      if (NowNs() > until) break;
      if (!s.hungUp) PumpAll({&s}, 10);
      else usleep(2000);
    }
    until = NowNs() + 1000 * 1000000LL;
  }
}

// Ends a program the way its user would (ESC), then collects it.
void Quit(Session& s, const std::string& keys = "\x1b") {
  Send(s, keys);
  Reap(s, 3000);
}

// CPU time the process has used, in nanoseconds.
int64_t CpuNs(pid_t pid) {
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  if (sched >> ns) return ns;
  std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(st)), {});
  size_t rp = text.rfind(')');
  if (rp == std::string::npos) return 0;
  std::vector<std::string> f;
  size_t i = rp + 2;
  while (i < text.size()) {
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    f.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  // Fields after the name: state is [0], utime [11], stime [12].
  if (f.size() < 13) return 0;
  return (std::stoll(f[11]) + std::stoll(f[12])) * (1000000000LL / sysconf(_SC_CLK_TCK));
}

// Page faults (minor and major) the process has taken so far.
long PageFaults(pid_t pid) {
  std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(st)), {});
  size_t rp = text.rfind(')');
  if (rp == std::string::npos) return -1;
  std::istringstream f(text.substr(rp + 2));
  std::string field;
  long minflt = -1, majflt = -1;
  // After the name: state [0], ..., minflt [7], cminflt [8], majflt [9].
  for (int i = 0; i <= 9 && f >> field; ++i) {
    if (i == 7) minflt = std::atol(field.c_str());
    if (i == 9) majflt = std::atol(field.c_str());
  }
  return minflt < 0 || majflt < 0 ? -1 : minflt + majflt;
}

long StatusKb(pid_t pid, const char* field) {
  std::ifstream st("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(st, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

// --- statistics -----------------------------------------------------------

struct Stats {
  double median, q1, q3;
};

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  double pos = q * static_cast<double>(v.size() - 1);
  size_t lo = static_cast<size_t>(pos);
  size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo));
}

Stats Of(const std::vector<double>& v) { return {Quantile(v, 0.5), Quantile(v, 0.25), Quantile(v, 0.75)}; }

std::string Fmt(const Stats& s, const char* unit, int prec = 1) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*f%s%s (%.*f–%.*f)", prec, s.median, *unit ? " " : "", unit, prec, s.q1, prec,
                s.q3);
  return buf;
}

// --- the programs -----------------------------------------------------------

struct Config {
  std::string qkExe, qk, items, shim, counterFile;
  std::string floorC, floorCpp, frameFile;  // the static floors and the frame they write
  std::string floorNoLibc;                  // the floor without a C library (its frame built in)
  std::vector<std::pair<std::string, std::string>> variants;  // more builds of qk_exe: name, path
  std::map<std::string, std::vector<std::string>> variantEnv;  // extra environment by variant name
  int runs = 15, cycles = 15;
  int idleSeconds = 60;
  bool others = true;
};

struct Program {
  std::string name;
  std::vector<std::string> argv;
  std::string pageKey;  // the key that changes the page (an arrow: its letter)
  std::vector<std::string> env = {};
  std::string stdinFile = {};
  std::string quitKeys = "\x1b";  // what its user types to leave it
};

std::vector<std::pair<std::string, std::string>> ReadItems(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> items;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos) items.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return items;
}

std::string Which(const char* name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find(':', i);
    if (j == std::string::npos) j = p.size();
    std::string cand = p.substr(i, j - i) + "/" + name;
    if (access(cand.c_str(), X_OK) == 0) return cand;
    i = j + 1;
  }
  return "";
}

std::vector<Program> Programs(const Config& c, bool withFloor = false) {
  std::vector<Program> ps;
  ps.push_back({"qk_exe", {c.qkExe}, "C"});
  if (withFloor)
    for (auto& [name, path] : c.variants) {
      auto e = c.variantEnv.find(name);
      ps.push_back({name, {path}, "C", e == c.variantEnv.end() ? std::vector<std::string>{} : e->second});
    }
  if (!c.others) return ps;
  auto items = ReadItems(c.items);
  for (const char* tool : {"whiptail", "dialog"}) {
    std::string path = Which(tool);
    if (path.empty()) {
      std::fprintf(stderr, "%s not found; left out\n", tool);
      continue;
    }
    Program p{tool, {path}, "\x1b[6~"};
    if (std::strcmp(tool, "dialog") == 0) p.argv.push_back("--no-shadow");
    for (const char* a : {"--title", "QK", "--menu", "Choose an item", "25", "80", "17"}) p.argv.push_back(a);
    for (auto& [tag, title] : items) {
      p.argv.push_back(tag);
      p.argv.push_back(title);
    }
    ps.push_back(p);
  }
  std::string pick = Which("pick");
  if (pick.empty()) {
    std::fprintf(stderr, "pick not found; left out\n");
  } else {
    // The titles on its standard input, one a line.
    std::string titles = c.items + ".titles";
    std::ofstream out(titles);
    for (auto& [tag, title] : items) out << title << "\n";
    ps.push_back({"pick -X", {pick, "-X"}, "\x1b[6~", {}, titles, "\x03"});  // Ctrl+C: its VINTR key
    // The other pickers of the same titles, the whole terminal tall.
    std::string fzy = Which("fzy");
    if (fzy.empty()) std::fprintf(stderr, "fzy not found; left out\n");
    else ps.push_back({"fzy", {fzy, "-l", "24"}, "\x1b[6~", {}, titles, "\x03"});
    std::string fzf = Which("fzf");
    if (fzf.empty()) std::fprintf(stderr, "fzf not found; left out\n");
    else ps.push_back({"fzf", {fzf, "--no-mouse"}, "\x1b[6~", {}, titles, "\x03"});
  }
  if (withFloor) {
    if (!c.floorC.empty()) ps.push_back({"static C floor", {c.floorC, c.frameFile}, "C"});
    if (!c.floorCpp.empty()) ps.push_back({"static C++ floor", {c.floorCpp, c.frameFile}, "C"});
    if (!c.floorNoLibc.empty()) ps.push_back({"no-libc floor", {c.floorNoLibc}, "C"});
  }
  return ps;
}

struct FrameResult {
  std::vector<double> ms, firstMs, frameBytes, moveBytes, pageBytes, rssKb, cpuMs, faults;
};

void SaveFrame(const Config& c, const std::string& bytes) {
  if (c.frameFile.empty()) return;
  std::ofstream out(c.frameFile, std::ios::binary);
  out << bytes;
}

// The first frame the menu writes, for the floors that write the same;
// taken once, before the measured rounds.
void EnsureFrame(const Config& c) {
  if (c.frameFile.empty() || access(c.frameFile.c_str(), R_OK) == 0) return;
  // The second start's, after a move and a page change as every round
  // makes them: the first start finds no resume record yet.
  for (int i = 0; i < 2; ++i) {
    Session s = Spawn("qk_exe", {c.qkExe});
    WaitQuiet(s);
    SaveFrame(c, s.out);
    Send(s, Arrow(s, 'B'));
    WaitAnswer(s);
    Send(s, Arrow(s, 'C'));
    WaitAnswer(s);
    Quit(s);
  }
}

// Start-up to the first complete frame, and the bytes of a move and a page
// change; the programs take turns, so a noisy moment hits all alike.
void BenchFrames(const Config& c) {
  EnsureFrame(c);
  std::vector<Program> ps = Programs(c, true);
  std::map<std::string, FrameResult> res;
  for (int run = 0; run < c.runs; ++run) {
    for (const Program& p : ps) {
      Session s = Spawn(p.name, p.argv, p.env, p.stdinFile);
      int64_t last = WaitQuiet(s);
      if (last == 0) {
        std::fprintf(stderr, "%s showed nothing: %s\n", p.name.c_str(), s.out.c_str());
        Quit(s);
        std::exit(1);
      }
      FrameResult& r = res[p.name];
      r.faults.push_back(static_cast<double>(PageFaults(s.pid)));
      r.ms.push_back(static_cast<double>(last - s.spawnNs) / 1e6);
      r.firstMs.push_back(static_cast<double>(s.firstByteNs - s.spawnNs) / 1e6);
      r.frameBytes.push_back(static_cast<double>(s.out.size()));
      size_t before = s.out.size();
      Send(s, Arrow(s, 'B'));
      WaitAnswer(s);
      r.moveBytes.push_back(static_cast<double>(s.out.size() - before));
      before = s.out.size();
      Send(s, p.pageKey.size() == 1 ? Arrow(s, p.pageKey[0]) : p.pageKey);
      WaitAnswer(s);
      r.pageBytes.push_back(static_cast<double>(s.out.size() - before));
      Quit(s, p.quitKeys);
      r.rssKb.push_back(static_cast<double>(s.ru.ru_maxrss));
      r.cpuMs.push_back(static_cast<double>(s.ru.ru_utime.tv_sec + s.ru.ru_stime.tv_sec) * 1e3 +
                        static_cast<double>(s.ru.ru_utime.tv_usec + s.ru.ru_stime.tv_usec) / 1e3);
      if (!WIFEXITED(s.status) && run == 0) std::fprintf(stderr, "%s did not end on ESC\n", p.name.c_str());
    }
  }
  // Each program's time against whiptail's in the same round.
  auto ratio = [&](const std::string& name) {
    std::vector<double> r;
    const FrameResult& w = res["whiptail"];
    for (size_t i = 0; i < res[name].ms.size() && i < w.ms.size(); ++i) r.push_back(res[name].ms[i] / w.ms[i]);
    return Of(r);
  };
  bool haveWhiptail = res.count("whiptail") > 0;
  std::printf("\n## First frame on an 80 x 25 pseudo-terminal (%d runs each, median (quartiles))\n\n", c.runs);
  std::printf(
      "| program | first frame complete | ratio to whiptail (per round) | first byte | page faults to the frame "
      "| frame bytes | move bytes | page bytes | peak RSS | CPU, start to ESC |\n"
      "|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Program& p : ps) {
    FrameResult& r = res[p.name];
    std::string rw = haveWhiptail ? Fmt(ratio(p.name), "", 3) : "n/a";
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", p.name.c_str(),
                Fmt(Of(r.ms), "ms", 2).c_str(), rw.c_str(), Fmt(Of(r.firstMs), "ms", 2).c_str(),
                Fmt(Of(r.faults), "", 0).c_str(), Fmt(Of(r.frameBytes), "B", 0).c_str(),
                Fmt(Of(r.moveBytes), "B", 0).c_str(), Fmt(Of(r.pageBytes), "B", 0).c_str(),
                Fmt(Of(r.rssKb), "KB", 0).c_str(), Fmt(Of(r.cpuMs), "ms", 2).c_str());
  }
  std::printf("\n");
  // name in the table, its RESULT key
  const std::pair<const char*, const char*> rows[] = {
      {"whiptail", "whiptail"}, {"dialog", "dialog"}, {"pick -X", "pick"}, {"fzy", "fzy"}, {"fzf", "fzf"},
      {"static C floor", "floor_c"}, {"static C++ floor", "floor_cpp"}, {"no-libc floor", "floor_nolibc"}};
  for (auto [name, key] : rows) {
    if (!res.count(name)) continue;
    std::printf("RESULT %s_ms %s\n", key, Fmt(Of(res[name].ms), "ms", 2).c_str());
    if (haveWhiptail) std::printf("RESULT %s_ratio_whiptail %s\n", key, Fmt(ratio(name), "", 3).c_str());
  }
  if (haveWhiptail) {
    Stats q = ratio("qk_exe");
    std::printf("RESULT frame_ratio_whiptail %.3f (per round %.3f, %.3f–%.3f)\n",
                Of(res["qk_exe"].ms).median / Of(res["whiptail"].ms).median, q.median, q.q1, q.q3);
    for (auto& [name, path] : c.variants)
      std::printf("RESULT variant | … %s | | %s, ratio %.3f |\n", name.c_str(), Fmt(Of(res[name].ms), "ms", 2).c_str(),
                  Of(res[name].ms).median / Of(res["whiptail"].ms).median);
  }
  // Against the programs it has to beat, in the same rounds.
  for (auto [name, key] : {std::pair{"pick -X", "pick"}, std::pair{"static C++ floor", "floor_cpp"},
                           std::pair{"static C floor", "floor_c"}, std::pair{"fzy", "fzy"}}) {
    if (!res.count(name)) continue;
    std::vector<double> r;
    for (size_t i = 0; i < res["qk_exe"].ms.size() && i < res[name].ms.size(); ++i)
      r.push_back(res["qk_exe"].ms[i] / res[name].ms[i]);
    Stats st = Of(r);
    std::printf("RESULT frame_ratio_%s %.3f (per round %.3f, %.3f–%.3f)\n", key,
                Of(res["qk_exe"].ms).median / Of(res[name].ms).median, st.median, st.q1, st.q3);
  }
  if (res.count("whiptail"))
    std::printf("RESULT cpu_ratio_whiptail %.3f (%.2f ms against %.2f ms)\n",
                Of(res["qk_exe"].cpuMs).median / Of(res["whiptail"].cpuMs).median, Of(res["qk_exe"].cpuMs).median,
                Of(res["whiptail"].cpuMs).median);
  FrameResult& q = res["qk_exe"];
  std::printf("RESULT frame_ms %s\nRESULT frame_bytes %s\nRESULT move_bytes %s\nRESULT page_bytes %s\n",
              Fmt(Of(q.ms), "ms", 2).c_str(), Fmt(Of(q.frameBytes), "B", 0).c_str(),
              Fmt(Of(q.moveBytes), "B", 0).c_str(), Fmt(Of(q.pageBytes), "B", 0).c_str());
  std::printf("RESULT frame_faults %s\n", Fmt(Of(q.faults), "", 0).c_str());
  for (auto [name, key] : rows)
    if (res.count(name)) std::printf("RESULT %s_faults %s\n", key, Fmt(Of(res[name].faults), "", 0).c_str());
}

// Every program idles at once for the same seconds, the clock running.
void BenchIdle(const Config& c) {
  std::vector<Program> ps = Programs(c);
  std::vector<Session> ss;
  for (const Program& p : ps) ss.push_back(Spawn(p.name, p.argv, p.env, p.stdinFile));
  for (Session& s : ss) WaitQuiet(s);
  std::vector<int64_t> cpu0;
  std::vector<long> wake0;
  std::vector<size_t> bytes0;
  for (Session& s : ss) {
    cpu0.push_back(CpuNs(s.pid));
    wake0.push_back(StatusKb(s.pid, "voluntary_ctxt_switches:"));
    bytes0.push_back(s.out.size());
  }
  int64_t t0 = NowNs();
  std::vector<Session*> all;
  for (Session& s : ss) all.push_back(&s);
  while (NowNs() - t0 < int64_t{c.idleSeconds} * 1000000000) PumpAll(all, 200);
  int64_t t1 = NowNs();
  std::printf("\n## Idle for %d s (the clock running)\n\n"
              "| program | CPU | wake-ups | bytes sent | peak RSS (VmHWM) |\n|---|---|---|---|---|\n",
              c.idleSeconds);
  double secs = static_cast<double>(t1 - t0) / 1e9;
  for (size_t i = 0; i < ss.size(); ++i) {
    double pct = 100.0 * static_cast<double>(CpuNs(ss[i].pid) - cpu0[i]) / static_cast<double>(t1 - t0);
    long hwm = StatusKb(ss[i].pid, "VmHWM:");
    double wakes = static_cast<double>(StatusKb(ss[i].pid, "voluntary_ctxt_switches:") - wake0[i]) / secs;
    double bytes = static_cast<double>(ss[i].out.size() - bytes0[i]) / secs;
    std::printf("| %s | %.3f %% of a core | %.1f /s | %.0f B/s | %ld KB |\n", ss[i].name.c_str(), pct, wakes, bytes,
                hwm);
    if (i == 0)
      std::printf("RESULT idle_cpu_pct %.3f\nRESULT idle_wakeups %.2f\nRESULT peak_rss_kb %ld\n", pct, wakes, hwm);
    else if (ss[i].name == "whiptail")
      std::printf("RESULT whiptail_peak_rss_kb %ld\n", hwm);
  }
  for (size_t i = 0; i < ss.size(); ++i) Quit(ss[i], ps[i].quitKeys);
}

// RETURN on an item whose body is "true", through the batch processor,
// until the menu of the next pass is complete; beside it, in turns, the
// same qk with a static stand-in menu that writes the same frame and the
// same batch files: the loop's floor.
struct Loop {
  const char* name;
  Session s;
  std::vector<double> ms, gone, started;
  bool up = false;
};

bool CycleOnce(Loop& l, int i) {
  Session& s = l.s;
  size_t from = s.out.size();
  int64_t t0 = NowNs();
  Send(s, "\r");
  size_t left = WaitFor(s, "\x1b[?1049l", from);
  size_t back = left == std::string::npos ? left : WaitFor(s, "\x1b[?1049h", left);
  if (back == std::string::npos) {
    std::fprintf(stderr, "%s: the menu did not come back (cycle %d)\n", l.name, i + 1);
    return false;
  }
  int64_t last = WaitQuiet(s, 10000, 20000, back);
  l.ms.push_back(static_cast<double>(last - t0) / 1e6);
  l.gone.push_back(static_cast<double>(ArrivalOf(s, left - 1) - t0) / 1e6);
  l.started.push_back(static_cast<double>(ArrivalOf(s, back - 1) - t0) / 1e6);
  return true;
}

void BenchCycle(const Config& c) {
  EnsureFrame(c);
  std::vector<Loop> loops;
  loops.push_back({"qk", Spawn("qk", {c.qk})});
  if (!c.floorC.empty() && !c.frameFile.empty()) {
    // Its own batch folder, so the two loops never meet.
    const char* a = std::getenv("QKDRIVE_A");
    std::string drive = std::string(a ? a : ".") + "/floor";
    std::string cmd = "rm -rf '" + drive + "' && mkdir -p '" + drive + "/TMP' && cp '" + std::string(a ? a : ".") +
                      "/MENU.LB' '" + drive + "/'";
    if (std::system(cmd.c_str()) == 0)
      loops.push_back({"qk with a static stand-in menu", Spawn("qk", {c.qk}, {"QKDRIVE_A=" + drive,
                                                                 "QK_EXE_OVERRIDE=" + c.floorC,
                                                                 "QK_BENCH_MENU_FRAME=" + c.frameFile})});
    // The shell's floor: the same stand-in, writing no files, and the
    // item's command in a shell loop that reads no batch file at all.
    loops.push_back({"while floor; do sh -c true; done",
                     Spawn("sh", {"/bin/sh", "-c", "while '" + c.floorC + "'; do sh -c true; done"},
                           {"QK_BENCH_NO_FILES=1", "QK_BENCH_MENU_FRAME=" + c.frameFile})});
  }
  for (Loop& l : loops) {
    size_t up = WaitFor(l.s, "\x1b[?1049h", 0);
    l.up = up != std::string::npos;
    if (!l.up) std::fprintf(stderr, "%s: no menu came up\n%s\n", l.name, l.s.out.c_str());
    else WaitQuiet(l.s, 10000, 20000, up);
  }
  for (int i = 0; i < c.cycles; ++i)
    for (Loop& l : loops)
      if (l.up) l.up = CycleOnce(l, i);
  for (Loop& l : loops) Quit(l.s);
  std::printf("\n## RETURN to the menu back, through qk (%d cycles, the loops in turn)\n\n", c.cycles);
  std::printf("| menu | the menu left the screen | the next pass's first byte | its first frame complete |\n"
              "|---|---|---|---|\n");
  for (Loop& l : loops)
    std::printf("| %s | %s | %s | %s |\n", l.name, Fmt(Of(l.gone), "ms", 2).c_str(), Fmt(Of(l.started), "ms", 2).c_str(),
                Fmt(Of(l.ms), "ms", 2).c_str());
  std::printf("RESULT cycle_ms %s\n", Fmt(Of(loops[0].ms), "ms", 2).c_str());
  if (loops.size() > 1 && !loops[1].ms.empty()) {
    std::printf("RESULT cycle_floor_ms %s\n", Fmt(Of(loops[1].ms), "ms", 2).c_str());
    std::printf("RESULT cycle_ratio_floor %.3f\n", Of(loops[0].ms).median / Of(loops[1].ms).median);
  }
  if (loops.size() > 2 && !loops[2].ms.empty()) {
    // Cycle by cycle, as the loops took turns.
    std::vector<double> r;
    for (size_t i = 0; i < loops[0].ms.size() && i < loops[2].ms.size(); ++i) r.push_back(loops[0].ms[i] / loops[2].ms[i]);
    Stats st = Of(r);
    std::printf("RESULT cycle_shell_ms %s\n", Fmt(Of(loops[2].ms), "ms", 2).c_str());
    std::printf("RESULT cycle_ratio_shell %.3f (per cycle %.3f, %.3f–%.3f)\n",
                Of(loops[0].ms).median / Of(loops[2].ms).median, st.median, st.q1, st.q3);
  }
}

// The end of a pass on a terminal that answers and on one that never
// answers, in turns: from ESC to the end of the process, and from the
// first byte of the program's leaving (after the terminal parser's wait
// that tells a lone ESC from a key's sequence) to the end. The menu is up
// for a moment first, as a person's would be.
void BenchPassEnd(const Config& c) {
  std::vector<double> ms[2], leaving[2];
  for (int run = 0; run < c.runs; ++run) {
    for (int silent = 0; silent < 2; ++silent) {
      Session s = Spawn("qk_exe", {c.qkExe}, {}, "", silent == 0);
      WaitQuiet(s);
      int64_t until = NowNs() + 300 * 1000000LL;
      while (NowNs() < until) PumpAll({&s}, 20);
      size_t from = s.out.size();
      int64_t t0 = NowNs();
      Send(s, "\x1b");
      int64_t t1 = 0;
      while (NowNs() - t0 < 5000 * 1000000LL) {
        if (!s.hungUp) ReadSome(s);
        if (wait4(s.pid, &s.status, WNOHANG, &s.ru) == s.pid) {
          t1 = NowNs();
          ReadSome(s);
          s.exited = true;
          close(s.fd);
          break;
        }
        if (!s.hungUp) PumpAll({&s}, 1);
        else usleep(200);
      }
      if (t1 == 0) {
        std::fprintf(stderr, "qk_exe did not end on ESC\n");
        Reap(s, 100);
        continue;
      }
      ms[silent].push_back(static_cast<double>(t1 - t0) / 1e6);
      if (s.out.size() > from)
        leaving[silent].push_back(static_cast<double>(t1 - ArrivalOf(s, from)) / 1e6);
    }
  }
  std::printf("\n## The end of a pass (%d runs)\n\n| terminal | ESC to the end | its leaving output to the end |\n"
              "|---|---|---|\n| answers device attributes | %s | %s |\n| never answers | %s | %s |\n",
              c.runs, Fmt(Of(ms[0]), "ms", 2).c_str(), Fmt(Of(leaving[0]), "ms", 2).c_str(),
              Fmt(Of(ms[1]), "ms", 2).c_str(), Fmt(Of(leaving[1]), "ms", 2).c_str());
  std::printf("RESULT passend_ms %s (from ESC %s)\nRESULT passend_silent_ms %s (from ESC %s)\n",
              Fmt(Of(leaving[0]), "ms", 2).c_str(), Fmt(Of(ms[0]), "ms", 2).c_str(),
              Fmt(Of(leaving[1]), "ms", 2).c_str(), Fmt(Of(ms[1]), "ms", 2).c_str());
}

// Heap allocations after the first frame, counted by the preloaded shim
// while moves, page changes, SHIFT and idle seconds go by.
void BenchAlloc(const Config& c) {
  int fd = open(c.counterFile.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ftruncate(fd, 4096) != 0) {
    std::perror(c.counterFile.c_str());
    return;
  }
  auto* counter = static_cast<volatile uint64_t*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  close(fd);
  Session s = Spawn("qk_exe", {c.qkExe}, {"LD_PRELOAD=" + c.shim, "QK_ALLOC_COUNTER=" + c.counterFile});
  WaitQuiet(s);
  uint64_t a0 = counter[0], b0 = counter[1];
  int keys = 0;
  auto key = [&](const char* k, int times) {
    for (int i = 0; i < times; ++i, ++keys) {
      Send(s, k);
      WaitAnswer(s);
    }
  };
  key("\x1b[B", 25);     // down, over the page end
  key("\x1b[A", 10);     // up
  key("\x1b[C", 12);     // next page, round the last
  key("\x1b[D", 3);      // previous page
  key("\x1b[24~", 1);    // F12: SHIFT held
  key("\x1b[B", 2);
  key("\x1b[24~", 1);    // F12: let go
  key("\x1bOP", 1);      // f1: page 1
  int64_t until = NowNs() + 3000000000LL;  // three clock ticks or so
  while (NowNs() < until) PumpAll({&s}, 100);
  uint64_t a1 = counter[0], b1 = counter[1];
  uint64_t startup = a0;
  Quit(s);
  std::printf("\n## Heap allocations (malloc and relatives, whole process)\n\n");
  std::printf("start-up to the first frame: %llu allocations\n", static_cast<unsigned long long>(startup));
  std::printf("RESULT loop_allocations %llu (%llu bytes) over %d keys and 3 s idle\n",
              static_cast<unsigned long long>(a1 - a0), static_cast<unsigned long long>(b1 - b0), keys);
  munmap(const_cast<uint64_t*>(counter), 4096);
}

// `qk check` of the library against iconv converting the same file, in
// turns: from the child's execve to its end, output to /dev/null.
double RunToEnd(const std::vector<std::string>& argv) {
  std::vector<char*> av;
  for (auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
  av.push_back(nullptr);
  if (g_execClock == nullptr) {
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) std::exit(1);
    g_execClock = static_cast<volatile int64_t*>(page);
  }
  *g_execClock = 0;
  int64_t forkNs = NowNs();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0) _exit(127);
    *g_execClock = NowNs();
    execvp(av[0], av.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  int64_t end = NowNs();
  int64_t start = *g_execClock != 0 ? *g_execClock : forkNs;
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) std::fprintf(stderr, "%s failed\n", av[0]);
  return static_cast<double>(end - start) / 1e6;
}

void BenchCheck(const Config& c) {
  const char* a = std::getenv("QKDRIVE_A");
  std::string lib = std::string(a ? a : ".") + "/MENU.LB";
  std::vector<double> check, iconv, ratio;
  for (int run = 0; run < c.runs; ++run) {
    check.push_back(RunToEnd({c.qk, "check", lib}));
    iconv.push_back(RunToEnd({"iconv", "-f", "CP932", "-t", "UTF-8", lib}));
    ratio.push_back(check.back() / iconv.back());
  }
  Stats r = Of(ratio);
  std::printf("RESULT check_ms %s\nRESULT iconv_ms %s\nRESULT check_ratio_iconv %.3f (per round %.3f, %.3f–%.3f)\n",
              Fmt(Of(check), "ms", 2).c_str(), Fmt(Of(iconv), "ms", 2).c_str(), Of(check).median / Of(iconv).median,
              r.median, r.q1, r.q3);
}

int Usage() {
  std::fprintf(stderr,
               "usage: qk_bench_pty MODE [options]\n"
               "  MODE: frames | idle | cycle | alloc | passend | check | capture (the frame file only)\n"
               "  --qk-exe PATH --qk PATH --items FILE --shim PATH --counter FILE\n"
               "  --floor-c PATH --floor-cpp PATH --frame-file FILE (the static floors, the frame they write)\n"
               "  --floor-nolibc PATH (frames: the floor without a C library)\n"
               "  --runs N --cycles N --idle-seconds S --quiet-ms MS --no-others\n"
               "  --variant NAME=PATH (frames: one more build of qk_exe beside the first)\n"
               "  --variant-env NAME=VAR=VALUE (the variant runs with VAR=VALUE)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string mode = argv[1];
  Config c;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) std::exit(Usage());
      return argv[++i];
    };
    if (a == "--qk-exe") c.qkExe = next();
    else if (a == "--qk") c.qk = next();
    else if (a == "--items") c.items = next();
    else if (a == "--shim") c.shim = next();
    else if (a == "--counter") c.counterFile = next();
    else if (a == "--runs") c.runs = std::atoi(next().c_str());
    else if (a == "--cycles") c.cycles = std::atoi(next().c_str());
    else if (a == "--idle-seconds") c.idleSeconds = std::atoi(next().c_str());
    else if (a == "--quiet-ms") g_quietMs = std::atoi(next().c_str());
    else if (a == "--no-others") c.others = false;
    else if (a == "--floor-c") c.floorC = next();
    else if (a == "--floor-cpp") c.floorCpp = next();
    else if (a == "--floor-nolibc") c.floorNoLibc = next();
    else if (a == "--frame-file") c.frameFile = next();
    else if (a == "--variant") {
      std::string v = next();
      size_t eq = v.find('=');
      if (eq == std::string::npos) return Usage();
      c.variants.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--variant-env") {
      std::string v = next();
      size_t eq = v.find('=');
      if (eq == std::string::npos) return Usage();
      c.variantEnv[v.substr(0, eq)].push_back(v.substr(eq + 1));
    }
    else return Usage();
  }
  signal(SIGPIPE, SIG_IGN);
  BuildEnv();
  if (mode == "frames") BenchFrames(c);
  else if (mode == "idle") BenchIdle(c);
  else if (mode == "cycle") BenchCycle(c);
  else if (mode == "alloc") BenchAlloc(c);
  else if (mode == "passend") BenchPassEnd(c);
  else if (mode == "capture") EnsureFrame(c);
  else if (mode == "check") BenchCheck(c);
  else return Usage();
  return 0;
}
