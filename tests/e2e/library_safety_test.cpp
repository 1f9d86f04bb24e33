// The user's library against real faults: processes killed at random
// instants, a full disk, files that are not plain files, names that differ
// only in case, and libraries whose mode, owner or link must survive.
#include <gtest/gtest.h>


#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <sched.h>
#include <string>
#include <vector>

#include "tests/support/require.h"
#include "tests/support/sandbox.h"

namespace qk::test {
namespace {

const std::string kNoLibrary = "ﾗｲﾌﾞﾗﾘ-ﾌｧｲﾙがありません";
const std::string kNoPageFile = "ﾍﾟ-ｼﾞﾌｧｲﾙがありません";

// Ten pages of items, settings and page lines: a rewrite has a real amount
// to write, and each key below changes it.
std::string FullLibrary() {
  std::vector<std::string> l = {"010100000000", "#00 5_R_ 707 C0C", "#04 5___ 888 BBB", "#52 10", "*SETUP", "*TOOLS"};
  for (int i = 1; i <= 200; ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "/%03d    項目 %d", 400 + i, i);
    l.push_back(buf);
    l.push_back("ECHO item " + std::to_string(i));
  }
  l.push_back("*P12");
  return Library(l);
}

const std::string kPageFile = Library({"*SETUP", "/P01    頁の項目", "ECHO from the page file"});

struct Change {
  const char* name;
  const char* script;
};

const Change kChanges[] = {
    {"renumber", "key CLR\n"},
    {"customise_save", "key BS\nkey KP1\nkey RETURN\n"},
    {"page_load", "shift down\nkey ;\nshift up\n"},
};

class LibrarySafety : public ::testing::Test {
 protected:
  Sandbox box;
  const std::string old = FullLibrary();

  void SetUp() override {
    box.Write(box.OnA("MENU.LB"), old);
    box.Write(box.OnA("SETUP.LB"), kPageFile);
  }
  std::string Lib() const { return box.Read(box.OnA("MENU.LB")); }
};

// kill -9 at random instants of passes that rewrite the library: whatever
// the instant, the library's name holds the old content or the new one,
// byte for byte.
TEST_F(LibrarySafety, KillNineAtAnyInstantLeavesTheLibraryOldOrNew) {
  std::mt19937 rng(1216);
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    box.Write(box.OnA("MENU.LB"), old);
    auto t0 = std::chrono::steady_clock::now();
    PassResult clean = box.Run(c.script);
    const double passUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
    const std::string now = Lib();
    ASSERT_NE(now, old);
    int killedOld = 0, killedMidway = 0, killedNew = 0, finished = 0, wrong = 0;
    for (int run = 0; run < 120; ++run) {
      box.Write(box.OnA("MENU.LB"), old);
      std::filesystem::remove(box.OnA("MENU.$$$"));
      std::uniform_int_distribution<int> instant(0, static_cast<int>(passUs * 1.2));
      const int pid = box.Start(c.script);
      ASSERT_GT(pid, 0);
      usleep(static_cast<useconds_t>(instant(rng)));
      kill(pid, SIGKILL);
      PassResult r = box.Wait(pid);
      const std::string after = Lib();
      if (after == old) {
        if (r.exitCode != 137) ++finished;
        else if (box.Exists(box.OnA("MENU.$$$"))) ++killedMidway;  // while the new content was written
        else ++killedOld;
      } else if (after == now) {
        r.exitCode == 137 ? ++killedNew : ++finished;
      } else {
        ++wrong;
        ADD_FAILURE() << "run " << run << ": the library holds " << after.size() << " bytes, neither old ("
                      << old.size() << ") nor new (" << now.size() << ")";
      }
    }
    std::printf("[kill -9] %s: pass %.0f us; killed before the rewrite %d, during it %d, after it %d; finished %d\n",
                c.name, passUs, killedOld, killedMidway, killedNew, finished);
    EXPECT_EQ(wrong, 0);
  }
}

// A tiny file system filled up: the rewrite fails with its message, the
// library is byte for byte as it was, and nothing of the new content is left.
TEST_F(LibrarySafety, AFullDiskLeavesTheLibraryWhole) {
  // A mount namespace of this process's own keeps the mount from outliving
  // the test, whatever happens to it.
  if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", box.OnA("").c_str(), "tmpfs", 0, "size=128k") != 0)
  {
    // Mounting needs root (CI and the test command run as root); where it
    // is judged, a machine that cannot is a failure, not a pass.
    if (ToolsRequired()) GTEST_FAIL() << "no small file system can be mounted here: " << std::strerror(errno);
    GTEST_SKIP() << "no small file system can be mounted here (the fault walk injects the failed writes)";
  }
  box.Write(box.OnA("MENU.LB"), old);
  box.Write(box.OnA("SETUP.LB"), kPageFile);
  // The batch files on a disk of their own, so that the library's rewrite
  // is what meets the full disk.
  std::filesystem::create_directories(box.root() + "/b");
  box.env = {"QKDRIVE_B=" + box.root() + "/b", "QKTMP=B:\\"};
  // The rest of the space taken, as a nearly full disk has it.
  const std::string fill = box.OnA("FILL");
  const int fd = open(fill.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'x');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    PassResult r = box.Run(std::string(c.script) + "snap err\nkey RETURN\n");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(box.SnapRow("err", 1), "WRITE ERROR !!");
    EXPECT_TRUE(Lib() == old);
    EXPECT_FALSE(box.Exists(box.OnA("MENU.$$$")));
  }
  // Space freed, the next rewrite goes through.
  std::filesystem::remove(fill);
  EXPECT_EQ(box.Run("key CLR\n").exitCode, 0);
  EXPECT_NE(Lib(), old);
  EXPECT_TRUE(box.Read(box.OnA("MENU.BAK")) == old);
  umount(box.OnA("").c_str());
}

TEST_F(LibrarySafety, ARewriteKeepsModeOwnerAndLink) {
  const std::string lib = box.OnA("MENU.LB");
  ASSERT_EQ(chmod(lib.c_str(), 0600), 0);
  ASSERT_EQ(chown(lib.c_str(), 1234, 5678), 0);
  ASSERT_EQ(box.Run("key CLR\n").exitCode, 0);
  struct stat st;
  ASSERT_EQ(stat(lib.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  ASSERT_EQ(stat(box.OnA("MENU.BAK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  const std::string renumbered = Lib();
  EXPECT_NE(renumbered, old);

  // A library that is a link to a file elsewhere: the link stays, its
  // target gets the new content, backup and temporary file lie beside it.
  const std::string target = box.root() + "/dotfiles/my.menu.lb";
  box.Write(target, old);
  std::filesystem::remove(lib);
  std::filesystem::remove(box.OnA("MENU.BAK"));
  std::filesystem::create_symlink(target, lib);
  ASSERT_EQ(box.Run("key CLR\n").exitCode, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(lib));
  EXPECT_TRUE(box.Read(target) == renumbered);
  EXPECT_TRUE(box.Read(box.root() + "/dotfiles/my.BAK") == old);
  EXPECT_FALSE(box.Exists(box.OnA("MENU.BAK")));
  EXPECT_FALSE(box.Exists(box.root() + "/dotfiles/my.$$$"));
}

// What a shell command prints (getfacl, getfattr).
std::string Output(const std::string& command) {
  std::string out;
  FILE* f = popen(command.c_str(), "r");
  if (!f) return out;
  char buf[512];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  pclose(f);
  return out;
}

bool Have(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()) == 0; }

std::string Acl(const std::string& path) { return Output("getfacl -c -- '" + path + "' 2>&1"); }

// A library with a named user in its ACL (the group bits show the mask,
// wider than the group's own entry) and an extended attribute: every
// rewrite keeps both exactly, and the group gets no more than it had.
TEST_F(LibrarySafety, ARewriteKeepsTheAclAndExtendedAttributes) {
  ASSERT_TRUE(Have("setfacl") && Have("setfattr")) << "acl or attr is missing (tools/deps.sh installs them)";
  const std::string lib = box.OnA("MENU.LB");
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    box.Write(lib, old);
    ASSERT_EQ(chmod(lib.c_str(), 0640), 0);
    ASSERT_EQ(std::system(("setfacl -m u:nobody:rw- '" + lib + "' && setfattr -n user.qk.note -v kept '" + lib + "'").c_str()), 0);
    const std::string acl = Acl(lib);
    ASSERT_NE(acl.find("user:nobody:rw-"), std::string::npos) << acl;
    ASSERT_NE(acl.find("group::r--"), std::string::npos) << acl;
    PassResult r = box.Run(c.script);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_NE(Lib(), old);
    EXPECT_EQ(Acl(lib), acl);
    EXPECT_EQ(Output("getfattr --only-values -n user.qk.note '" + lib + "' 2>/dev/null"), "kept");
  }
}

// A file system without ACLs or extended attributes under a library that
// has them (a library bound in from elsewhere): the rewrite says it cannot
// keep them and writes nothing, and no widened copy is left anywhere.
TEST_F(LibrarySafety, ARewriteThatCannotKeepTheAclWritesNothing) {
  ASSERT_TRUE(Have("setfacl")) << "acl is missing (tools/deps.sh installs it)";
  const std::string real = box.root() + "/real.lb";
  box.Write(real, old);
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(std::system(("setfacl -m u:nobody:rw- '" + real + "'").c_str()), 0);
  const std::string acl = Acl(real);
  if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("ramfs", box.OnA("").c_str(), "ramfs", 0, nullptr) != 0)
    GTEST_SKIP() << "no file system can be mounted here";
  box.Write(box.OnA("MENU.LB"), "");
  box.Write(box.OnA("SETUP.LB"), kPageFile);
  ASSERT_EQ(mount(real.c_str(), box.OnA("MENU.LB").c_str(), nullptr, MS_BIND, nullptr), 0);
  std::filesystem::create_directories(box.root() + "/b");
  box.env = {"QKDRIVE_B=" + box.root() + "/b", "QKTMP=B:\\"};
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    PassResult r = box.Run(std::string(c.script) + "key RETURN\n");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("its ACL cannot be kept on the new file"), std::string::npos) << r.err;
    EXPECT_TRUE(box.Read(real) == old);
    EXPECT_EQ(Acl(real), acl);
    for (const char* left : {"MENU.BAK", "MENU.$$$"}) EXPECT_FALSE(box.Exists(box.OnA(left))) << left;
  }
  umount(box.OnA("MENU.LB").c_str());
  umount(box.OnA("").c_str());
}

// MENU.LB and MENU.BAK with twins that differ only in case: the exact
// spelling is the library and the backup for every step, the twins are
// never touched, and no rewrite ends with the library only in its backup.
TEST_F(LibrarySafety, CaseTwinsAreNeverMistakenForTheLibrary) {
  const std::string twin = Library({"010100000000", "/TWN    双子"});
  const std::string bakTwin = Library({"010100000000", "/BAK    双子の控え"});
  box.Write(box.OnA("menu.lb"), twin);
  box.Write(box.OnA("MENU.BAK"), Library({"010100000000", "/OLD    前の控え"}));
  box.Write(box.OnA("menu.bak"), bakTwin);
  ASSERT_EQ(box.Run("key CLR\n").exitCode, 0);
  const std::string first = Lib();
  EXPECT_NE(first, old);
  EXPECT_TRUE(box.Read(box.OnA("MENU.BAK")) == old);
  ASSERT_EQ(box.Run("key BS\nkey KP1\nkey RETURN\n").exitCode, 0);
  EXPECT_NE(Lib(), first);
  EXPECT_TRUE(box.Read(box.OnA("MENU.BAK")) == first);
  EXPECT_EQ(box.Read(box.OnA("menu.lb")), twin);
  EXPECT_EQ(box.Read(box.OnA("menu.bak")), bakTwin);

  // Only the lower-case twins: they are the library and its backup.
  std::filesystem::remove(box.OnA("MENU.LB"));
  std::filesystem::remove(box.OnA("MENU.BAK"));
  ASSERT_EQ(box.Run("key CLR\n").exitCode, 0);
  EXPECT_EQ(box.Read(box.OnA("menu.bak")), twin);
  EXPECT_NE(box.Read(box.OnA("menu.lb")), twin);
  EXPECT_FALSE(box.Exists(box.OnA("MENU.LB")));
  EXPECT_FALSE(box.Exists(box.OnA("MENU.BAK")));
}

// A FIFO, a socket, a device or a folder is no library and no page file:
// the pass ends at once with the message for that file, and nothing is
// renamed or emptied.
TEST_F(LibrarySafety, OnlyRegularFilesAreLibrariesOrPageFiles) {
  struct Kind {
    const char* name;
    void (*make)(const std::string& path);
  };
  static const Kind kinds[] = {
      {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
      {"socket",
       [](const std::string& path) {
         const int s = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         ASSERT_LT(path.size(), sizeof a.sun_path);
         std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
         ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
         close(s);
       }},
      {"device (a link to /dev/zero)", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
      {"device (a link to /dev/null)", [](const std::string& path) { std::filesystem::create_symlink("/dev/null", path); }},
      {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    // As the library.
    std::filesystem::remove_all(box.OnA("MENU.LB"));
    k.make(box.OnA("MENU.LB"));
    PassResult r = box.Wait(box.Start("snap err\nkey RETURN\n"), 20);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(box.SnapRow("err", 1), kNoLibrary);
    std::filesystem::remove_all(box.OnA("MENU.LB"));

    // As the page file of a load.
    box.Write(box.OnA("MENU.LB"), old);
    std::filesystem::remove_all(box.OnA("SETUP.LB"));
    k.make(box.OnA("SETUP.LB"));
    r = box.Wait(box.Start("shift down\nkey ;\nshift up\nsnap err\nkey RETURN\n"), 20);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(box.SnapRow("err", 1), kNoPageFile);
    EXPECT_TRUE(Lib() == old);
    EXPECT_FALSE(box.Exists(box.OnA("MENU.BAK")));
    std::filesystem::remove_all(box.OnA("SETUP.LB"));
  }
}

// An end before the mouse is set up (the library path has no folder) keeps
// the pointer position the record came with, not the driver's default.
TEST_F(LibrarySafety, AnEarlyEndKeepsTheRecordsPointer) {
  box.Write(box.OnA("MENU.LB"), Library({"030501000080", "/001    一"}));
  box.env = {"QKLIB=MENU.LB", "QKMOUSE=1"};
  PassResult r = box.Run("snap err\nkey RETURN\n");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(box.SnapRow("err", 1), "ERROR !!");
  EXPECT_EQ(Lib().substr(0, 12), "030501000080");
}

// A library gone while its backup or an unfinished rewrite is left: the
// pass ends with the library message as ever, and stderr says where the
// content is and how to restore it; nothing is written in its place.
TEST_F(LibrarySafety, AMissingLibrarysBackupIsNamed) {
  std::filesystem::remove(box.OnA("MENU.LB"));
  for (const char* kept : {"MENU.BAK", "MENU.$$$"}) {
    SCOPED_TRACE(kept);
    box.Write(box.OnA(kept), old);
    PassResult r = box.Run("snap err\nkey RETURN\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(box.SnapRow("err", 1), kNoLibrary);
    EXPECT_NE(r.err.find("cp -p '" + box.OnA(kept) + "' '" + box.OnA("MENU.LB") + "'"), std::string::npos) << r.err;
    EXPECT_FALSE(box.Exists(box.OnA("MENU.LB")));
    EXPECT_TRUE(box.Read(box.OnA(kept)) == old);
    std::filesystem::remove(box.OnA(kept));
  }
}

#ifdef QK_BATCH_PATH
// The first start of qk on an account whose drive A holds a backup but no
// library: no starter library buries the backup; qk says what to do.
TEST_F(LibrarySafety, FirstStartNeverBuriesABackup) {
  const std::string home = box.root() + "/home";
  const std::string data = home + "/.local/share/qk";
  for (const char* kept : {"MENU.BAK", "menu.$$$"}) {
    SCOPED_TRACE(kept);
    std::filesystem::remove_all(data);
    box.Write(data + "/" + kept, old);
    box.env = {"HOME=" + home, "QKDRIVE_A", "QKLIB", "QKTMP", "XDG_DATA_HOME"};
    PassResult r = box.Wait(box.Start("key ESC\n", {}, QK_BATCH_PATH), 20);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("cp -p '" + data + "/" + kept + "' '" + data + "/MENU.LB'"), std::string::npos) << r.err;
    EXPECT_FALSE(box.Exists(data + "/MENU.LB"));
    EXPECT_TRUE(box.Read(data + "/" + kept) == old);
  }
}
#endif

}  // namespace
}  // namespace qk::test
