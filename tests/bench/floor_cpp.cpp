// The first-frame floor as a static C++ program: the same frame as
// qk_bench_floor_c, read with the C++ library (or built in, as there), so
// the difference between the two is what starting the C++ runtime costs.
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#ifdef QK_BENCH_FRAME_FILE
#include "frame_built_in.h"
#endif

int main(int argc, char** argv) {
#ifdef QK_BENCH_FRAME_FILE
  (void)argc;
  (void)argv;
  const std::string_view frame(qk_frame, static_cast<size_t>(qk_frame_end - qk_frame));
#else
  if (argc < 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::string frame((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
#endif
  termios t;
  if (tcgetattr(0, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(0, TCSANOW, &t);
  }
  if (write(1, frame.data(), frame.size()) < 0) return 1;
  char buf[64];
  for (;;) {
    ssize_t n = read(0, buf, sizeof buf);
    if (n <= 0 || (n == 1 && buf[0] == '\x1b')) break;
    if (buf[0] == '\x1b' && n > 2 && buf[1] == '[' && buf[n - 1] == 'c') continue;  // the terminal's answer
    if (write(1, "k", 1) < 0) return 1;
  }
  return 0;
}
