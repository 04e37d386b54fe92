#pragma once

// The program's window framework: a small layer over the Win32 Unicode
// interface with the classes that the program is written against. The
// program's own strings stay single-byte (CString); wide_text.h converts
// them where they meet the system.

#include <windows.h>

#include "controls.h"
#include "cstring.h"
#include "dialog.h"
#include "message_map.h"
#include "paint_dc.h"
#include "wide_text.h"
#include "win_app.h"
#include "wnd.h"
