// The options of qk_exe itself. No selector or DOS path starts with "-",
// so an argument that does is an option.
#pragma once

namespace qk {

// -1 when argv holds no option (the pass goes on), else the exit code after
// --help or --version was printed, or after a one-line message.
int HostOptions(int argc, const char* const* argv);

}  // namespace qk
