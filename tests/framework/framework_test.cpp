// The window framework on real windows (Windows build, run under Wine):
// message-map dispatch along the chain, command routing from a dialog to the
// application object, results that a dialog returns directly, binding of
// controls, texts and the placement of a new dialog, and the conversion of
// the program's byte strings to and from UTF-16. What holds in every
// session must hold where the ANSI code page is not Windows-1252 too: the
// tests also run in a Russian and a Japanese locale.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework.h"

namespace {

// A path in letters that no single code page holds (French, Polish,
// Russian, Japanese, and one beyond the 16-bit range), as the program holds
// paths, in UTF-8, and as the system shows them.
const std::string kPath =
    "C:\\Com\xC3\xA8tes \xC5\x81\xC3\xB3" "d\xC5\xBA \xD0\x94\xD0\xBE\xD0\xBC "
    "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9D\x84\x9E";
const std::wstring kWidePath =
    L"C:\\Com\u00E8tes \u0141\u00F3d\u017A \u0414\u043E\u043C \u65E5\u672C \U0001D11E";

constexpr UINT kTemplate = 100;
constexpr int kEdit = 101;
constexpr int kList = 102;
constexpr UINT kPing = 40001;
constexpr UINT kBaseOnly = 40002;
constexpr UINT kOverridden = 40003;
constexpr UINT kRunChecks = 40004;

std::vector<std::string> g_events;

class CBaseTarget : public CCmdTarget {
 public:
  void OnBaseOnly() { g_events.push_back("base only"); }
  void OnOverridden() { g_events.push_back("base overridden"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
  ON_COMMAND(kBaseOnly, OnBaseOnly)
  ON_COMMAND(kOverridden, OnOverridden)
END_MESSAGE_MAP()

class CDerivedTarget : public CBaseTarget {
 public:
  void OnDerived() { g_events.push_back("derived overridden"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
  ON_COMMAND(kOverridden, OnDerived)
END_MESSAGE_MAP()

TEST(MessageMapTest, DerivedEntriesComeFirstAndTheChainReachesTheBase) {
  g_events.clear();
  CDerivedTarget target;
  EXPECT_TRUE(target.OnCmdMsg(kOverridden, 0));
  EXPECT_TRUE(target.OnCmdMsg(kBaseOnly, 0));
  EXPECT_FALSE(target.OnCmdMsg(kBaseOnly, 1));  // another notification code
  EXPECT_FALSE(target.OnCmdMsg(kPing, 0));
  EXPECT_THAT(g_events, ::testing::ElementsAre("derived overridden", "base only"));
}

class CTestApp : public CWinApp {
 public:
  void OnTestHelp() { g_events.push_back("app help"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
  ON_COMMAND(ID_HELP, OnTestHelp)
END_MESSAGE_MAP()

// Runs its checks from a command posted during initialisation, once the
// dialog is up and placed, then ends itself.
class CTestDialog : public CDialog {
 public:
  CTestDialog() noexcept : CDialog(kTemplate) {}

  CListBox m_list;
  bool boundDuringInit = false;
  bool unicodeWindows = false;
  std::string textReadBack;
  std::wstring textShown;
  std::wstring pathShown;
  std::string pathReadBack;
  std::wstring entryShown;
  LRESULT dragIconResult = 0;
  LRESULT helpResult = 0;
  RECT placed{};
  RECT workArea{};
  HWND window = nullptr;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kList, m_list);
  }

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    boundDuringInit = m_list.m_hWnd == ::GetDlgItem(m_hWnd, kList) &&
                      CWnd::FromHandlePermanent(m_list.m_hWnd) == &m_list;
    window = m_hWnd;
    g_events.push_back("init");
    ::PostMessageA(m_hWnd, WM_COMMAND, kPing, 0);
    ::PostMessageA(m_hWnd, WM_COMMAND, kRunChecks, 0);
    return TRUE;
  }

  void OnPing() { g_events.push_back("ping"); }

  void OnRunChecks() {
    unicodeWindows = IsWindowUnicode(m_hWnd) && IsWindowUnicode(m_list.m_hWnd) &&
                     IsWindowUnicode(::GetDlgItem(m_hWnd, kEdit));
    SetDlgItemText(kEdit, "Conversion termin\xE9" "e.");
    textShown = WindowTextOf(kEdit);
    CString text;
    GetDlgItemText(kEdit, text);
    textReadBack = std::string(text.View());

    SetDlgItemText(kEdit, kPath.c_str(), CodePage::kUtf8);
    pathShown = WindowTextOf(kEdit);
    GetDlgItemText(kEdit, text, CodePage::kUtf8);
    pathReadBack = std::string(text.View());

    m_list.AddString("Com\xE8te \x80");
    wchar_t entry[32] = {};
    m_list.SendMessage(LB_GETTEXT, 0, reinterpret_cast<LPARAM>(entry));
    entryShown = entry;
    m_list.AddString("two");
    dragIconResult = SendMessage(WM_QUERYDRAGICON);
    helpResult = SendMessage(WM_COMMAND, ID_HELP);
    GetWindowRect(&placed);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
    g_events.push_back("list " + std::to_string(m_list.GetCount()));
    EndDialog(IDOK);
  }

  HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(static_cast<LONG_PTR>(0x1234)); }

  std::wstring WindowTextOf(int id) const {
    wchar_t text[128] = {};
    ::GetWindowTextW(::GetDlgItem(m_hWnd, id), text, 128);
    return text;
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
  ON_WM_QUERYDRAGICON()
  ON_COMMAND(kPing, OnPing)
  ON_COMMAND(kRunChecks, OnRunChecks)
END_MESSAGE_MAP()

TEST(DialogTest, RunsModallyThroughItsMapsAndDetachesWhenItEnds) {
  g_events.clear();
  CTestApp app;
  CTestDialog dialog;
  ASSERT_EQ(dialog.DoModal(), IDOK);

  EXPECT_TRUE(dialog.boundDuringInit);
  EXPECT_THAT(g_events, ::testing::ElementsAre("init", "ping", "app help", "list 2"));
  // Unicode windows, the subclassed list box too, that show the program's
  // Windows-1252 texts and its UTF-8 paths as written, whatever the
  // session's code page, and give them back so; a dialog returns this message's result itself
  // instead of through DWLP_MSGRESULT.
  EXPECT_TRUE(dialog.unicodeWindows);
  EXPECT_EQ(dialog.textShown, L"Conversion termin\u00E9e.");
  EXPECT_EQ(dialog.textReadBack, "Conversion termin\xE9" "e.");
  EXPECT_EQ(dialog.pathShown, kWidePath);
  EXPECT_EQ(dialog.pathReadBack, kPath);
  EXPECT_EQ(dialog.entryShown, L"Com\u00E8te \u20AC");
  EXPECT_EQ(dialog.dragIconResult, 0x1234);
  EXPECT_EQ(dialog.helpResult, 0);

  // A dialog template at (0, 0) opens centred on the work area.
  const int width = dialog.placed.right - dialog.placed.left;
  const int height = dialog.placed.bottom - dialog.placed.top;
  const int expectedLeft = (dialog.workArea.left + dialog.workArea.right) / 2 - width / 2;
  const int expectedTop = (dialog.workArea.top + dialog.workArea.bottom) / 2 - height / 2;
  EXPECT_NEAR(dialog.placed.left, expectedLeft, 1);
  EXPECT_NEAR(dialog.placed.top, expectedTop, 1);

  // The window is gone; no object refers to it any more.
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.m_list.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(dialog.window), nullptr);
}

TEST(DialogTest, CancelEndsWithIdCancel) {
  class CCancelled : public CDialog {
   public:
    CCancelled() noexcept : CDialog(kTemplate) {}
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      // What Escape and the close box send.
      ::PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
      return TRUE;
    }
  } dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST(DialogTest, MissingTemplateFails) {
  CDialog dialog(4242);
  EXPECT_EQ(dialog.DoModal(), -1);
}

TEST(WndTest, TemporaryWrappersServeWindowsWithoutObjects) {
  HWND window = ::CreateWindowExA(0, "STATIC", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  CWnd* wrapper = CWnd::FromHandle(window);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->m_hWnd, window);
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
  {
    CWnd owner;
    ASSERT_TRUE(owner.Attach(window));
    EXPECT_EQ(CWnd::FromHandle(window), &owner);
    CWnd other;
    EXPECT_FALSE(other.Attach(window));
  }
  // The attached object detached itself when it went.
  EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
  ::DestroyWindow(window);
}

TEST(CStringTest, BuildsComparesAndHandsOutItsBuffer) {
  CString text("Erreur de l'ouverture du fichier ");
  text += CString(std::string_view("C:\\a.txt"));
  EXPECT_TRUE(text == "Erreur de l'ouverture du fichier C:\\a.txt");
  EXPECT_EQ(text.GetLength(), 41);
  EXPECT_TRUE(CString(nullptr) == "");

  CString buffer;
  char* bytes = buffer.GetBuffer(8);
  std::memcpy(bytes, "abc\0def", 8);
  buffer.ReleaseBuffer();
  EXPECT_TRUE(buffer == "abc");
  bytes = buffer.GetBuffer(8);
  std::memcpy(bytes, "abcdefgh", 8);
  buffer.ReleaseBuffer(5);
  EXPECT_TRUE(buffer == "abcde");
  EXPECT_TRUE("x" + buffer + "y" == "xabcdey");
}

// The program's texts convert with Windows-1252 in every session, and
// back; a character that code page lacks reads '?', never a look-alike.
TEST(WideTextTest, ProgramTextsAreWindows1252Everywhere) {
  EXPECT_EQ(ToUtf16("Pr\xE9" "c\xE9" "dent << \x80 \x9F", CodePage::kWindows1252),
            L"Pr\u00E9c\u00E9dent << \u20AC \u0178");
  // The five bytes that the code page leaves undefined, as Windows converts them.
  EXPECT_EQ(ToUtf16("\x81\x8D\x8F\x90\x9D", CodePage::kWindows1252),
            L"\u0081\u008D\u008F\u0090\u009D");
  EXPECT_EQ(ToUtf16("", CodePage::kWindows1252), L"");

  std::string every(256, '\0');
  for (int i = 0; i < 256; ++i) every[static_cast<std::size_t>(i)] = static_cast<char>(i);
  EXPECT_TRUE(FromUtf16(ToUtf16(every, CodePage::kWindows1252), CodePage::kWindows1252).View() ==
              every);

  EXPECT_TRUE(FromUtf16(L"\u00E9\u20AC \u0414 \u0141 \u65E5", CodePage::kWindows1252) ==
              "\xE9\x80 ? ? ?");
}

// Paths are UTF-8 whatever the session's code page, both ways; what is no
// UTF-8, or no Unicode text, converts to nothing rather than to another
// path.
TEST(WideTextTest, PathsAreUtf8InEverySession) {
  EXPECT_EQ(ToUtf16(kPath, CodePage::kUtf8), kWidePath);
  EXPECT_TRUE(FromUtf16(kWidePath, CodePage::kUtf8).View() == kPath);
  EXPECT_EQ(ToUtf16("C:\\Com\xE8tes", CodePage::kUtf8), L"") << "Windows-1252 bytes taken for UTF-8";
  EXPECT_TRUE(FromUtf16(L"C:\\a\xD800z", CodePage::kUtf8) == "") << "an unpaired surrogate";
  // Shift-JIS puts 0x5C in the second byte of 表 and 能; UTF-8 never does.
  const std::string table(FromUtf16(L"C:\\\u8868\\\u80FD", CodePage::kUtf8).View());
  EXPECT_EQ(std::count(table.begin(), table.end(), '\\'), 2);
}

// A message names a path and the system's reason in UTF-8 inside a
// Windows-1252 text: each reads right.
TEST(WideTextTest, Utf8PiecesInsideAProgramText) {
  const std::string reason = "\xD0\x94\xD0\xBE\xD1\x81\xD1\x82\xD1\x83\xD0\xBF \xD0\xB7\xD0\xB0\xD0\xBF\xD1\x80\xD0\xB5\xD1\x89\xD1\x91\xD0\xBD";
  const std::wstring wideReason = L"\u0414\u043E\u0441\u0442\u0443\u043F \u0437\u0430\u043F\u0440\u0435\u0449\u0451\u043D";
  const std::string text = "Impossible de cr\xE9" "er le fichier " + kPath + "\\velorin.bin : " +
                           reason + " (" + kPath + ")";
  const std::wstring expected = L"Impossible de cr\u00E9" L"er le fichier " + kWidePath +
                                L"\\velorin.bin : " + wideReason + L" (" + kWidePath + L")";
  EXPECT_EQ(ToUtf16WithUtf8Pieces(text, {kPath, reason}), expected);
  // Pieces that overlap, an empty one and one that is not there change nothing.
  EXPECT_EQ(ToUtf16WithUtf8Pieces(text, {"", kPath, "C:\\", "absent", reason}), expected);
  EXPECT_EQ(ToUtf16WithUtf8Pieces("Pr\xE9" "c\xE9" "dent", {}), L"Pr\u00E9c\u00E9dent");
}

}  // namespace

namespace {

// The wait cursor is the system's, for as long as the object lives, and the
// cursor it replaced comes back.
TEST(WaitCursorTest, ShowsTheSystemsWaitCursorWhileItLives) {
  const HCURSOR arrow = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  SetCursor(arrow);
  {
    CWaitCursor busy;
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
  }
  EXPECT_EQ(GetCursor(), arrow);
}

}  // namespace
