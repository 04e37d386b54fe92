#include "win_app.h"

#include <mbctype.h>

#include "wnd.h"

namespace {

CWinApp* g_app = nullptr;

// The module state of an application: set up by static initialisation
// before any object of the program is constructed (a lower init_priority
// runs first), so that the run time's multi-byte string functions follow the
// system's ANSI code page from the start.
struct ModuleState {
  ModuleState() noexcept {
    // Fails only for a code page the run time does not know, which the ANSI
    // one never is; the run time would then keep its default ("C") page.
    _setmbcp(_MB_CP_ANSI);
  }
};
__attribute__((init_priority(1000))) ModuleState g_moduleState;

// The file name of `path` without its folder and its extension.
CString TitleFromPath(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  const char* end = nullptr;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '.') end = p;
  }
  if (end == nullptr) return CString(name);
  return CString(std::string_view(name, static_cast<std::size_t>(end - name)));
}

}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp() noexcept { g_app = this; }

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

void CWinApp::InitFromModule(HINSTANCE instance) noexcept {
  m_hInstance = instance;
  char path[MAX_PATH + 1] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  // 0 is a failure and MAX_PATH a cut name: no title then, and the message
  // boxes show the platform's default caption.
  if (length == 0 || length >= MAX_PATH) return;
  m_strAppName = TitleFromPath(path);
  m_pszAppName = m_strAppName;
}

BOOL CWinApp::InitInstance() { return FALSE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
  MSG message;
  // GetMessage returns -1 on an error (an invalid window handle), which
  // would repeat for ever: stop then as at WM_QUIT.
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    // Both results only tell whether something was translated or what the
    // window answered; neither is a failure.
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return ExitInstance();
}

HICON CWinApp::LoadIcon(UINT id) const noexcept {
  return ::LoadIconA(m_hInstance, MAKEINTRESOURCEA(id));
}

CWinApp* AfxGetApp() noexcept { return g_app; }

HINSTANCE AfxGetInstanceHandle() noexcept {
  if (g_app != nullptr && g_app->m_hInstance != nullptr) return g_app->m_hInstance;
  return ::GetModuleHandleA(nullptr);
}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) noexcept {
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return -1;
  app->InitFromModule(instance);
  if (!app->InitInstance()) {
    // A main window made by InitInstance was an object of its own scope,
    // gone by now: nothing may reach it any more.
    app->m_pMainWnd = nullptr;
    return app->ExitInstance();
  }
  return app->Run();
}

int AfxMessageBox(const char* text, UINT type, UINT helpContext) noexcept {
  return AfxMessageBoxOwnedBy(nullptr, text, type, helpContext);
}

int AfxMessageBoxOwnedBy(HWND owner, const char* text, UINT type, UINT) noexcept {
  CWinApp* app = AfxGetApp();
  if (owner == nullptr) owner = ::GetActiveWindow();
  if (owner == nullptr && app != nullptr && app->m_pMainWnd != nullptr) {
    owner = app->m_pMainWnd->m_hWnd;
  }
  if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
  const char* caption = app != nullptr ? app->m_pszAppName : nullptr;
  return ::MessageBoxA(owner, text, caption, type);
}
