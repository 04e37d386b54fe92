// Keeps the Wine desktop of a test session open for as long as the session
// runs. Wine closes a desktop (and ends its explorer.exe) soon after the last
// program using it ends; the next program that opens a window then starts a
// new explorer.exe and, when that races with the closing one, waits 10 s for
// it. One hidden window of a process that never ends keeps the desktop, so no
// test pays that wait. The session ends this process with `wineserver -k`.
//
// Built by scripts/wine-session.sh with the mingw-w64 compiler.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Never shown: nothing on the screen changes, no window loses the focus.
  HWND window = CreateWindowExA(0, "STATIC", "Velorin test session", WS_POPUP, 0, 0, 1, 1,
                                nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
