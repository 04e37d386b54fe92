#pragma once

// The application object of Velorin: runs the wizard dialog and ends.

#include "framework.h"

class CConverterApp : public CWinApp {
 public:
  CConverterApp() noexcept = default;

  // Runs the wizard modally with no parent and returns FALSE, so that the
  // program ends when the dialog does.
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};
