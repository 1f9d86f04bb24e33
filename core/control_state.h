// The program-wide values of program control and interaction: life cycle,
// clock, selection, key dispatch and mouse.
#pragma once
#include <cstdint>

namespace qk {

// Handles held by the life cycle, closed by Shutdown in this order.
enum HandleSlot { kRunBatchEnd, kRunBatchStart, kLibraryHandle, kNewLibrary, kPageFile, kLauncher, kHandleSlots };

struct Lifecycle {
  uint8_t exitCode;
  uint16_t handles[kHandleSlots];
  uint32_t savedVectors[4];  // 06h, 23h, C5h, 07h
  bool libraryOpen;
  bool recordAllowed;        // line 1 is a resume record, so writing it loses nothing
  // The error end's message and the DOS path it concerns, for the line the
  // host prints once the display is closed; errorLen 0: no error end.
  const uint8_t* errorText;
  int errorLen;
  char errorPath[40];
};

struct Clock {
  uint16_t idleSeconds;
  uint16_t idleLimit;
  uint8_t timeoutFlag;
};

struct Selection {
  int currentPage;   // 0..9
  int currentRow;    // 2..21
  int selectedIndex;
  int previousPage;
  bool markWithBar;
};

struct Dispatch {
  uint16_t directCode;
  uint16_t chosenIndex;
  bool directChoice;
  bool editorMode;
  bool pageFileMode;
  bool labelColumnRun;
  bool shiftOverlay;
  int savedRow;
  bool customising;
  uint16_t savedLabelCells[20][2];
};

struct Pointer {
  uint16_t mouseInUse;
  bool mouseSetUp;  // the driver was set up and placed; until then no reading counts
  int pointerX, pointerRow, pointerButtons;
  int lastPointerX, lastPointerY;
  int savedPointerX, savedPointerY;
  bool useSavedPointer;
  bool listShown;
  int previewRow;
  int shownTitlesPage;  // -1: none
};

}  // namespace qk
