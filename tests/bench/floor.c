/* The floors the benchmarks measure against, as a small static C program.
 *
 *   qk_bench_floor_c FRAME         writes the bytes of FRAME (a first frame
 *                                  the menu wrote) to its terminal in raw
 *                                  mode, answers each key with one byte and
 *                                  ends on ESC: what the quickest program
 *                                  showing that frame costs. Built with
 *                                  QK_BENCH_FRAME_FILE="FRAME" the frame
 *                                  is in the program and FRAME unread.
 *   QK_BENCH_MENU_FRAME=FRAME qk_bench_floor_c ...
 *                                  the same as a stand-in for the menu in
 *                                  the launcher loop (qk starts it with the
 *                                  menu's arguments): RETURN writes the
 *                                  batch files a run of an item whose body
 *                                  is "true" leaves, ESC the end variant.
 *                                  The batch folder is $QKDRIVE_A/TMP.
 *                                  With QK_BENCH_NO_FILES set it writes
 *                                  none: the menu of a shell loop
 *                                  (while floor; do sh -c true; done).
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static char frame[1 << 16];

#ifdef QK_BENCH_FRAME_FILE
#include "frame_built_in.h"
#endif

static int WriteAll(int fd, const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w <= 0) return 0;
    s += w;
    n -= (size_t)w;
  }
  return 1;
}

static int PutFile(const char* dir, const char* name, const char* text) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 0;
  int ok = WriteAll(fd, text, strlen(text));
  return close(fd) == 0 && ok;
}

int main(int argc, char** argv) {
  const char* path = getenv("QK_BENCH_MENU_FRAME");
  int menu = path != NULL && *path;
  if (!menu) {
    if (argc < 2) return 2;
    path = argv[1];
  }
  const char* bytes = frame;
  ssize_t len;
#ifdef QK_BENCH_FRAME_FILE
  if (!menu) {
    bytes = qk_frame;
    len = qk_frame_end - qk_frame;
  } else
#endif
  {
    int fd = open(path, O_RDONLY);
    if (fd < 0) return 2;
    len = read(fd, frame, sizeof frame);
    close(fd);
    if (len < 0) return 2;
  }
  struct termios saved, raw;
  int tty = tcgetattr(0, &saved) == 0;
  if (tty) {
    raw = saved;
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
  }
  if (!WriteAll(1, bytes, (size_t)len)) return 1;
  char buf[64];
  int code = 0;
  for (;;) {
    ssize_t n = read(0, buf, sizeof buf);
    if (n <= 0) break;
    if (n == 1 && buf[0] == '\x1b') {
      code = 1;
      break;
    }
    if (buf[0] == '\x1b' && n > 2 && buf[1] == '[' && buf[n - 1] == 'c') continue; /* the terminal's answer */
    if (menu && memchr(buf, '\r', (size_t)n)) break;
    if (!WriteAll(1, "k", 1)) return 1;
  }
  if (menu && getenv("QK_BENCH_NO_FILES") == NULL) {
    const char* a = getenv("QKDRIVE_A");
    char dir[4000];
    snprintf(dir, sizeof dir, "%s/TMP", a ? a : ".");
    const char* run = code == 0 ? "ECHO OFF\r\nCLS\r\nSET QKLIB=A:\\MENU.LB\r\ntrue\r\n%QKTMP%QK\r\n"
                                : "CLS\r\nSET QKLIB=A:\\MENU.LB\r\n";
    if (!PutFile(dir, "QK.BAT", "ECHO OFF\r\nCLS\r\nQK_EXE %1\r\n%QKTMP%QK$ \r\n") || !PutFile(dir, "QK$.BAT", run))
      return 2;
  }
  if (tty) tcsetattr(0, TCSANOW, &saved);
  WriteAll(1, "\x1b[?1049l", 8);
  return code;
}
