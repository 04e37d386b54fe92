// The window framework on real windows (Windows build, run under Wine):
// message-map dispatch along the chain, command routing from a dialog to the
// application object, results that a dialog returns directly, binding of
// controls, texts and the placement of a new dialog, and the conversion of
// the program's byte strings to and from UTF-16. Some cases hold only in a
// session whose ANSI code page is not Windows-1252: the tests also run in a
// Russian and a Japanese locale.

#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework.h"

namespace {

// A name of letters beyond ASCII that the session's ANSI code page holds,
// and its bytes in that code page: what a path of the user's system holds.
struct NameInCodePage {
  UINT codePage;
  std::string bytes;
  std::wstring text;
};
const NameInCodePage kAnsiNames[] = {
    {1252, "Com\xE8tes", L"Com\u00E8tes"},
    {1251, "\xCA\xEE\xEC\xE5\xF2\xFB", L"\u041A\u043E\u043C\u0435\u0442\u044B"},  // Кометы
    {932, "\x9C\x61\x90\xAF", L"\u5F57\u661F"},  // 彗星; its first trail byte is an ASCII "a"
};

const NameInCodePage& AnsiName() {
  for (const NameInCodePage& name : kAnsiNames) {
    if (name.codePage == GetACP()) return name;
  }
  static const NameInCodePage ascii{0, "Cometes", L"Cometes"};
  return ascii;
}

std::string AnsiPath() { return "C:\\" + AnsiName().bytes; }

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

    SetDlgItemText(kEdit, AnsiPath().c_str(), CodePage::kAnsi);
    pathShown = WindowTextOf(kEdit);
    GetDlgItemText(kEdit, text, CodePage::kAnsi);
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
  // Windows-1252 texts and its paths of the ANSI code page as written, and
  // give them back so; a dialog returns this message's result itself
  // instead of through DWLP_MSGRESULT.
  EXPECT_TRUE(dialog.unicodeWindows);
  EXPECT_EQ(dialog.textShown, L"Conversion termin\u00E9e.");
  EXPECT_EQ(dialog.textReadBack, "Conversion termin\xE9" "e.");
  EXPECT_EQ(dialog.pathShown, L"C:\\" + AnsiName().text);
  EXPECT_EQ(dialog.pathReadBack, AnsiPath());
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

// Bytes of the ANSI code page convert with that code page: a name of the
// session's letters reads as written, and back.
TEST(WideTextTest, AnsiBytesAreTheSessionsCodePage) {
  const NameInCodePage& name = AnsiName();
  if (name.codePage == 0) GTEST_SKIP() << "no name for the ANSI code page " << GetACP();
  EXPECT_EQ(ToUtf16(name.bytes, CodePage::kAnsi), name.text);
  EXPECT_TRUE(FromUtf16(name.text, CodePage::kAnsi) == name.bytes.c_str());
}

// A message names a path and the system's reason in the ANSI code page
// inside a Windows-1252 text: each reads right.
TEST(WideTextTest, AnsiPiecesInsideAProgramText) {
  const NameInCodePage& name = AnsiName();
  const std::string path = AnsiPath();
  const std::string reason = name.bytes + " introuvable";
  const std::string text = "Impossible de cr\xE9" "er le fichier " + path + "\\velorin.bin : " +
                           reason + " (" + path + ")";
  const std::wstring expected = L"Impossible de cr\u00E9" L"er le fichier C:\\" + name.text +
                                L"\\velorin.bin : " + name.text + L" introuvable (C:\\" +
                                name.text + L")";
  EXPECT_EQ(ToUtf16WithAnsiPieces(text, {path, reason}), expected);
  // Pieces that overlap, an empty one and one that is not there change nothing.
  EXPECT_EQ(ToUtf16WithAnsiPieces(text, {"", path, "C:\\", "absent", reason}), expected);
  EXPECT_EQ(ToUtf16WithAnsiPieces("Pr\xE9" "c\xE9" "dent", {}), L"Pr\u00E9c\u00E9dent");
}

}  // namespace
