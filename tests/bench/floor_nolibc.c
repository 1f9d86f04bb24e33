/* The lowest floor: the first frame built in (frame_built_in.h), written
 * by a static program without any C library or start-up code. Raw mode,
 * the frame, one byte for each key, the end on ESC; x86-64 Linux only.
 * Built by tools/bench.sh with -nostdlib -static. */
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <asm/unistd.h>

#include "frame_built_in.h"

static long Sys3(long n, long a, long b, long c) {
  long r;
  __asm__ volatile("syscall" : "=a"(r) : "a"(n), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
  return r;
}

static void Put(const char* s, long n) {
  while (n > 0) {
    long w = Sys3(__NR_write, 1, (long)s, n);
    if (w <= 0) return;
    s += w;
    n -= w;
  }
}

__attribute__((noreturn, force_align_arg_pointer)) void _start(void) {
  struct termios saved, raw;
  int tty = Sys3(__NR_ioctl, 0, TCGETS, (long)&saved) == 0;
  if (tty) {
    raw = saved;
    raw.c_iflag &= ~(unsigned)(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~(unsigned)OPOST;
    raw.c_lflag &= ~(unsigned)(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    Sys3(__NR_ioctl, 0, TCSETS, (long)&raw);
  }
  Put(qk_frame, qk_frame_end - qk_frame);
  char buf[64];
  for (;;) {
    long n = Sys3(__NR_read, 0, (long)buf, sizeof buf);
    if (n <= 0 || (n == 1 && buf[0] == 0x1b)) break;
    if (buf[0] == 0x1b && n > 2 && buf[1] == '[' && buf[n - 1] == 'c') continue; /* the terminal's answer */
    Put("k", 1);
  }
  if (tty) Sys3(__NR_ioctl, 0, TCSETS, (long)&saved);
  Put("\x1b[?1049l", 8);
  Sys3(__NR_exit_group, 0, 0, 0);
  for (;;) {
  }
}
