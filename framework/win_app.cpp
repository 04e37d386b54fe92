#include "win_app.h"

#include <mbctype.h>

#include <string>
#include <string_view>

#include "wide_text.h"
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
std::wstring TitleFromPath(std::wstring_view path) {
  const std::size_t folderEnd = path.find_last_of(L"\\/:");
  const std::wstring_view name =
      folderEnd == std::wstring_view::npos ? path : path.substr(folderEnd + 1);
  return std::wstring(name.substr(0, name.find_last_of(L'.')));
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
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  // 0 is a failure and MAX_PATH a cut name: no title then, and the message
  // boxes show the platform's default caption.
  if (length == 0 || length >= MAX_PATH) return;
  m_strTitle = TitleFromPath(std::wstring_view(path, length));
  m_strAppName = FromUtf16(m_strTitle, CodePage::kWindows1252);
  m_pszAppName = m_strAppName;
}

BOOL CWinApp::InitInstance() { return FALSE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
  MSG message;
  // GetMessage returns -1 on an error (an invalid window handle), which
  // would repeat for ever: stop then as at WM_QUIT.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Both results only tell whether something was translated or what the
    // window answered; neither is a failure.
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return ExitInstance();
}

HICON CWinApp::LoadIcon(UINT id) const noexcept {
  return ::LoadIconW(m_hInstance, MAKEINTRESOURCEW(id));
}

CWinApp* AfxGetApp() noexcept { return g_app; }

HINSTANCE AfxGetInstanceHandle() noexcept {
  if (g_app != nullptr && g_app->m_hInstance != nullptr) return g_app->m_hInstance;
  return ::GetModuleHandleW(nullptr);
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

int AfxMessageBox(const wchar_t* text, UINT type, UINT helpContext) noexcept {
  return AfxMessageBoxOwnedBy(nullptr, text, type, helpContext);
}

int AfxMessageBoxOwnedBy(HWND owner, const char* text, UINT type, UINT helpContext) noexcept {
  const std::wstring wide = ToUtf16(text != nullptr ? text : "", CodePage::kWindows1252);
  return AfxMessageBoxOwnedBy(owner, wide.c_str(), type, helpContext);
}

int AfxMessageBoxOwnedBy(HWND owner, const wchar_t* text, UINT type, UINT) noexcept {
  CWinApp* app = AfxGetApp();
  if (owner == nullptr) owner = ::GetActiveWindow();
  if (owner == nullptr && app != nullptr && app->m_pMainWnd != nullptr) {
    owner = app->m_pMainWnd->m_hWnd;
  }
  if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
  // No title (the executable's name could not be found): the platform's.
  const wchar_t* caption =
      app != nullptr && !app->Title().empty() ? app->Title().c_str() : nullptr;
  return ::MessageBoxW(owner, text, caption, type);
}
