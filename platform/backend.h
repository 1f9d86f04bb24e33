// Choice of the display backend (QKDISPLAY) and its life around a pass.
#pragma once

namespace qk {

struct Machine;

// None: no value asked for one and there is nothing to draw on.
enum class Display { Headless, Tty, Window, None };

// Where a pass could draw when QKDISPLAY does not say.
struct DisplayHost {
  bool stdinIsTty, stdoutIsTty;
  bool script;       // QKINPUT names an event script
  bool controlling;  // the process has a controlling terminal (/dev/tty)
};

// The backend QKDISPLAY's value names ("headless", "tty", "window"). With no
// value (null or empty): the terminal when stdin and stdout both are one;
// else headless for an event script; else the controlling terminal, as
// dialog and fzf draw on it while their output is redirected; else None.
// False for any other value.
bool ChooseDisplay(const char* value, const DisplayHost& host, Display* out);

// Opens the backend QKDISPLAY names (or the default) and installs it as the
// machine's host; returns 0, or an exit code after a one-line message.
int BackendOpen(Machine& m);
// Restores whatever the backend changed (the terminal, a window).
void BackendClose(Machine& m);

// A program linked without the shared C library cannot load the window
// module (SDL2 needs that library and its threads). Such a program calls
// this first: when QKDISPLAY asks for a window, it runs `twin` from its own
// folder in its place (the same program linked against the shared
// library) and never returns, or returns an exit code after a message.
// Otherwise it returns -1 and the program goes on.
int HandWindowToTwin(const char* twin, char* const* argv, char* const* envp);

}  // namespace qk
