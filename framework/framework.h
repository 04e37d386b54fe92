#pragma once

// The program's window framework: a small layer over the Win32 ANSI
// interface with the classes that the program is written against.

#include <windows.h>

#include "controls.h"
#include "cstring.h"
#include "dialog.h"
#include "message_map.h"
#include "paint_dc.h"
#include "win_app.h"
#include "wnd.h"
