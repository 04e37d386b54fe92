#pragma once

// The standard controls that the program uses as objects.

#include <windows.h>

#include "wnd.h"

class CListBox : public CWnd {
 public:
  // Appends `text`, a Windows-1252 text (to the end, or in order in a
  // sorted list box); returns its index, LB_ERR or LB_ERRSPACE.
  int AddString(const char* text) noexcept;
  // The number of entries; LB_ERR when the list box cannot tell.
  int GetCount() const noexcept;
  // Reserves room for `items` more entries holding about `bytes` bytes of
  // text in all, so that a long fill does not grow the list entry by entry.
  // Returns the number of entries reserved, or LB_ERRSPACE.
  int InitStorage(int items, UINT bytes) noexcept;
};

class CEdit : public CWnd {
 public:
  CEdit() noexcept = default;
  ~CEdit() override = default;

  // Creates a (Unicode) edit control with `style` (WS_CHILD among it), at `rect` in
  // `parent`'s client coordinates, with control ID `id`, and attaches this
  // object to it. FALSE when the window cannot be created.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) noexcept;
};
