// What the window does with the X server's error reports.
#pragma once

namespace qk::window {

// Installs the process's own handlers for X errors, before SDL opens its
// connections (SDL keeps the handler it finds and hands errors on to it).
// Without them Xlib ends the whole program, code 1, at the first error:
// at teardown that is a request that meets a window already destroyed.
void HandleXErrors();

}  // namespace qk::window
