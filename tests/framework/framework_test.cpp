// The window framework on real windows (Windows build, run under Wine):
// message-map dispatch along the chain, command routing from a dialog to the
// application object, results that a dialog returns directly, binding of
// controls, texts and the placement of a new dialog.

#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework.h"

namespace {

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
  std::string textReadBack;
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
    SetDlgItemText(kEdit, "Conversion termin\xE9" "e.");
    CString text;
    GetDlgItemText(kEdit, text);
    textReadBack = std::string(text.View());
    m_list.AddString("one");
    m_list.AddString("two");
    dragIconResult = SendMessage(WM_QUERYDRAGICON);
    helpResult = SendMessage(WM_COMMAND, ID_HELP);
    GetWindowRect(&placed);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
    g_events.push_back("list " + std::to_string(m_list.GetCount()));
    EndDialog(IDOK);
  }

  HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(static_cast<LONG_PTR>(0x1234)); }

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
  // Texts travel as single bytes; a dialog returns this message's result
  // itself instead of through DWLP_MSGRESULT.
  EXPECT_EQ(dialog.textReadBack, "Conversion termin\xE9" "e.");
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

}  // namespace
