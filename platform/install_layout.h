// Where this build's own files are: the menu program and the loadable
// modules. In the build tree they lie beside the running program; installed,
// `qk` is in bin/ and the rest in libexec/qk/, so a file not beside the
// program is looked for at the installed layout's place relative to it.
// Nothing here depends on where the tree was configured or installed to, so
// a DESTDIR or relocated install works as it is.
#pragma once

#include <cstddef>

namespace qk {

// The folder of the running program (symbolic links resolved), without a
// trailing "/". False when it cannot be found or does not fit.
bool ProgramFolder(char* out, size_t cap);

// The path of FILE among this build's files: beside the running program
// when it is there, else in the installed libexec folder relative to the
// program; when neither exists, the path beside the program, so a message
// names where it was looked for. False when the path does not fit.
bool OwnFilePath(const char* file, char* out, size_t cap);

}  // namespace qk
