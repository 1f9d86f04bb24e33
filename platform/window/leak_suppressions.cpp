// The sanitizer build's list of leaks that are not ours, built into every
// program and test binary of that build (CMakeLists.txt adds this file to
// them only there), so LeakSanitizer applies it wherever they run, with no
// variable to pass on to every child.
//
// Each entry names a library the window module loads, never our code:
// - libdbus: SDL asks it for the screen saver and input method services;
//   it keeps its connection and its type caches for the whole process and
//   frees them only at a dbus_shutdown() that no library may call for its
//   users.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

// A leak left out says nothing: a program's stderr stays its own.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
