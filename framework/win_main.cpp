// The program's entry point: the platform calls WinMain, which hands over to
// the framework. It lives in its own object file that the executable links
// directly, since the run time's start-up code, which calls it, is linked
// after the framework's library.

#include <windows.h>

#include "win_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  return AfxWinMain(instance, previous, commandLine, show);
}
