#include "converter_app.h"

#include "converter_dialog.h"

BEGIN_MESSAGE_MAP(CConverterApp, CWinApp)
  ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

// The one application object; constructing it registers it with the
// framework before WinMain runs.
CConverterApp theApp;

BOOL CConverterApp::InitInstance() {
  Enable3dControls();

  CConverterDialog dialog;
  m_pMainWnd = &dialog;
  // Whatever ends the dialog (OK, Escape, the close box, or a dialog that
  // could not be created) ends the program; the result tells nothing more.
  dialog.DoModal();
  return FALSE;
}
