#pragma once

// velorin-convert opened with a double click in Explorer: Windows gives it a
// console window of its own, which closes the moment the program ends, so
// the usage message would flash past unread. Started so, without arguments,
// the program shows its help and waits for a key instead. Started from a
// command prompt, a script or a scheduled task (no console window that a
// person sees, or others on the same console), nothing changes and it never
// waits.
//
// The decision is portable (and tested natively against a table of cases);
// only gathering the facts and waiting for the key are Windows calls.
//
//   if (argc < 2 && velorin::AloneOnAVisibleConsole())
//     return velorin::WaitForAKeyAfter(ShowHelp());

namespace velorin {

// What the system says of the console this process runs on.
struct ConsoleSituation {
  bool hasWindow = false;        // the console has a window (GetConsoleWindow)
  bool windowVisible = false;    // ... and that window is shown (IsWindowVisible)
  unsigned long processes = 0;   // processes attached to the console, this one
                                 // included (GetConsoleProcessList); 0 when unknown
  bool inputIsConsole = false;   // standard input reads the console's keyboard
  bool outputIsConsole = false;  // standard output writes to the console's window
};

// True when a person sees this console, it belongs to this process alone
// (nothing else, a command prompt say, keeps it open after the program), and
// the program both writes to it and reads its keyboard: only then can the
// help be read and a key close the window. Never throws.
bool IsAloneOnAVisibleConsole(const ConsoleSituation& situation) noexcept;

// True for a key press that answers "Appuyez sur une touche": a key going
// down that is not Shift, Ctrl, Alt, the Windows keys or a lock key alone
// (so that Alt+Tab to another window does not close this one).
// `virtualKey` is the key's Windows virtual-key code. Never throws.
bool IsKeyThatCloses(bool keyDown, unsigned virtualKey) noexcept;

// IsAloneOnAVisibleConsole for this process's own console; always false on
// other systems than Windows. Never throws.
bool AloneOnAVisibleConsole() noexcept;

// Writes "Appuyez sur une touche pour fermer cette fenêtre." to standard
// output, waits until a key that closes is pressed on the console (keys
// pressed before are not taken), and returns `exitCode`. Returns at once on
// other systems than Windows, and when the console cannot be read. Never
// throws.
int WaitForAKeyAfter(int exitCode) noexcept;

}  // namespace velorin
