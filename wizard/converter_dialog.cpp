#include "converter_dialog.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "file_dialog.h"
#include "file_dialog_message.h"
#include "icon_position.h"
#include "messages.h"
#include "name_preview.h"
#include "resource.h"
#include "select_folder_dialog.h"
#include "skymap_check.h"
#include "source_question.h"
#include "system_error.h"
#include "wizard_steps.h"
#include "wizard_texts.h"

namespace {

std::string ToStdString(const CString& text) { return std::string(text.View()); }

// Shows `message`, a Windows-1252 text of the program that may name
// `ansiPieces`, the paths and the system's reasons it holds in the ANSI code
// page, each of which then reads as the system wrote it. Returns the button
// pressed.
int ShowMessageNaming(const std::string& message, UINT type,
                      std::initializer_list<std::string_view> ansiPieces) {
  return AfxMessageBox(ToUtf16WithAnsiPieces(message, ansiPieces).c_str(), type, 0);
}

// The wizard logic's view of the dialog: its controls by ID.
class DialogControls final : public velorin::WizardControls {
 public:
  explicit DialogControls(CDialog& dialog) noexcept : m_dialog(dialog) {}

  std::string GetControlText(int id) override {
    CString text;
    m_dialog.GetDlgItemText(id, text);
    return ToStdString(text);
  }

  void SetControlText(int id, const char* text) override {
    // Every ID is a control of template 102, and an edit control takes any
    // text, so this cannot fail.
    m_dialog.SetDlgItemText(id, text);
  }

  void EnableControl(int id, bool enable) override {
    CWnd* control = m_dialog.GetDlgItem(id);
    // The result is the previous state, which the wizard does not need.
    if (control != nullptr) control->EnableWindow(enable ? TRUE : FALSE);
  }

  void ShowMessage(const char* text, unsigned type) override {
    // The answer of a single OK button tells nothing.
    AfxMessageBox(text, type, 0);
  }

  void KeepFocusOnEnabledControl(int id) override {
    // Only the active window has a keyboard focus to keep; moving it in an
    // inactive window would activate that window, taking the keyboard from
    // whatever the user is working in. (A step moves by the user's action in
    // this window, so that is no case the user meets.)
    if (::GetActiveWindow() != m_dialog.m_hWnd) return;
    HWND focus = ::GetFocus();
    if (focus != nullptr && ::IsChild(m_dialog.m_hWnd, focus) && ::IsWindowEnabled(focus)) return;
    m_dialog.GotoDlgCtrl(m_dialog.GetDlgItem(id));
  }

 private:
  CDialog& m_dialog;
};

// The preview's names in the list box, in place of those it held. The list
// does not repaint while it fills, and its storage grows in steps as large
// as the list already is (at least kStorageStep entries), so that a file of
// many thousand lines fills at once; it repaints once at the end.
class ListBoxNames final : public velorin::NameListSink {
 public:
  explicit ListBoxNames(CListBox& list) noexcept : m_list(list) { m_list.SetRedraw(FALSE); }
  ~ListBoxNames() {
    m_list.SetRedraw(TRUE);
    m_list.Invalidate();
  }
  ListBoxNames(const ListBoxNames&) = delete;
  ListBoxNames& operator=(const ListBoxNames&) = delete;

  void RemoveAll() noexcept override {
    // LB_RESETCONTENT "does not return a value"; nothing to check.
    m_list.SendMessage(LB_RESETCONTENT);
    m_reserved = 0;
  }

  void AddName(const char* name) noexcept override {
    if (m_reserved == 0) {
      const int count = m_list.GetCount();
      m_reserved = count > kStorageStep ? count : kStorageStep;
      // Only a hint: without the reservation the list still grows, slower.
      m_list.InitStorage(m_reserved, static_cast<UINT>(m_reserved) * kBytesPerName);
    }
    --m_reserved;
    // The list box's answer (the index, or an error when memory runs out)
    // is not looked at: a preview entry that cannot be added is only missing
    // from the display.
    m_list.AddString(name);
  }

 private:
  static constexpr int kStorageStep = 4096;
  static constexpr UINT kBytesPerName = 48;

  CListBox& m_list;
  int m_reserved = 0;
};

// False when the source is clearly not a Skymap file and the user, asked,
// does not want velorin.bin built from it in `destinationFolder` (the
// question says what Yes would replace there). A source that cannot be read
// goes on to the conversion, which reports it.
bool SourceMayBeConverted(const std::string& sourcePath, const std::string& destinationFolder) {
  velorin::SkymapRecogniser recogniser;
  if (velorin::CheckElementFile(sourcePath, recogniser) != velorin::ReadOutcome::Completed) return true;
  const velorin::SourceLayout layout = recogniser.Layout();
  if (layout == velorin::SourceLayout::Skymap) return true;
  const std::string question = velorin::NotSkymapQuestion(
      sourcePath, layout, velorin::RecordsToBeReplaced(destinationFolder));
  return ShowMessageNaming(question, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2,
                           {sourcePath}) == IDYES;
}

// After a run of `dialog` that chose nothing: a failure (not Cancel) is told
// to the user, so that it does not pass for a Cancel.
void ReportFileDialogFailure(const CFileDialog& dialog) {
  const DWORD error = dialog.GetDialogError();
  if (error == 0) return;
  AfxMessageBox(velorin::FileDialogFailureMessage(error, MAX_PATH - 1).c_str(), MB_OK, 0);
}

// The caption's small icon, from the icon's own image of the small-icon size
// (16 pixels at 96 DPI, 20 at 120, 24 at 144) rather than the large icon
// shrunk. It is an icon of the program's own (LoadImage without LR_SHARED,
// so that no shared copy of another size comes back), loaded once and
// destroyed at exit, after the window that shows it. Null when it cannot be
// loaded; the window then shows the large icon made small.
HICON SmallApplicationIcon() noexcept {
  struct OwnedIcon {
    HICON handle;
    ~OwnedIcon() {
      // Fails only for an icon already gone; nothing is left to free then.
      if (handle != nullptr) (void)::DestroyIcon(handle);
    }
  };
  static const OwnedIcon icon{static_cast<HICON>(::LoadImageA(
      AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON,
      ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR))};
  return icon.handle;
}

}  // namespace

BEGIN_MESSAGE_MAP(CConverterDialog, CDialog)
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_BN_CLICKED(IDC_CREATE_DATA_FILE, OnCreateDataFile)
  ON_BN_CLICKED(IDC_NEXT, OnNext)
  ON_BN_CLICKED(IDC_PREVIOUS, OnPrevious)
  ON_BN_CLICKED(IDC_BROWSE_SOURCE, OnBrowseSource)
  ON_BN_CLICKED(IDC_BROWSE_DESTINATION, OnBrowseDestination)
END_MESSAGE_MAP()

CConverterDialog::CConverterDialog(CWnd* parent) noexcept
    : CDialog(IDD_VELORIN_DIALOG, parent), m_list(), m_hIcon(nullptr) {
  // Without the icon the window shows the platform's default one; nothing
  // else depends on it.
  if (CWinApp* app = AfxGetApp()) m_hIcon = app->LoadIcon(IDR_MAINFRAME);
}

void CConverterDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_NAME_LIST, m_list);
}

BOOL CConverterDialog::OnInitDialog() {
  CDialog::OnInitDialog();

  SetIcon(m_hIcon, TRUE);
  HICON smallIcon = SmallApplicationIcon();
  SetIcon(smallIcon != nullptr ? smallIcon : m_hIcon, FALSE);

  DialogControls controls(*this);
  velorin::StartWizard(m_nStep, controls);
  return TRUE;
}

void CConverterDialog::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

  const int iconWidth = ::GetSystemMetrics(SM_CXICON);
  const int iconHeight = ::GetSystemMetrics(SM_CYICON);
  RECT client;
  GetClientRect(&client);
  const velorin::IconPosition at = velorin::CenteredIconPosition(
      client.right - client.left, client.bottom - client.top, iconWidth, iconHeight);
  // A failed drawing leaves the erased background; nothing to add to it.
  dc.DrawIcon(at.x, at.y, m_hIcon);
}

HCURSOR CConverterDialog::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CConverterDialog::OnCreateDataFile() {
  CString source;
  CString destination;
  GetDlgItemText(IDC_SOURCE_PATH, source, CodePage::kAnsi);
  GetDlgItemText(IDC_DESTINATION_FOLDER, destination, CodePage::kAnsi);
  const std::string sourcePath = ToStdString(source);
  const std::string destinationFolder = ToStdString(destination);
  if (!SourceMayBeConverted(sourcePath, destinationFolder)) return;

  velorin::ConversionReport report;
  const velorin::ConversionResult result =
      velorin::ConvertElementFile(sourcePath, destinationFolder, &report);
  if (result == velorin::ConversionResult::Completed) {
    // The beep's result is not used: a machine without sound still converts.
    ::MessageBeep(10);
    SetDlgItemText(IDC_INSTRUCTIONS, velorin::kConversionCompletedText);
    return;
  }
  // For a source that cannot be opened this is "Erreur de l'ouverture du
  // fichier " followed by the path; the other failures name the system's
  // reason, in the words velorin-convert uses too. Every failure leaves the
  // window as it was. The system's reasons come from the system in its code
  // page, as the paths do.
  const std::string error = velorin::SystemErrorText(report.error);
  const std::string leftoverError = velorin::SystemErrorText(report.leftoverError);
  ShowMessageNaming(velorin::ConversionMessage(result, sourcePath, destinationFolder, report), MB_OK,
                    {sourcePath, destinationFolder, report.leftoverPath, error, leftoverError});
}

void CConverterDialog::OnNext() {
  DialogControls controls(*this);
  velorin::NextStep(m_nStep, controls);
}

void CConverterDialog::OnPrevious() {
  DialogControls controls(*this);
  velorin::PreviousStep(m_nStep, controls);
}

void CConverterDialog::OnBrowseSource() {
  CFileDialog dialog(TRUE, "*.*", "*.*", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "*.*||", this);
  if (dialog.DoModal() != IDOK) {
    ReportFileDialogFailure(dialog);
    return;
  }

  SetDlgItemText(IDC_SOURCE_PATH, dialog.GetPathName(), CodePage::kAnsi);
  // The preview reads the path as the field holds it, as the conversion
  // will.
  CString source;
  GetDlgItemText(IDC_SOURCE_PATH, source, CodePage::kAnsi);
  const std::string sourcePath = ToStdString(source);

  velorin::ReadOutcome outcome;
  {
    ListBoxNames names(m_list);
    outcome = velorin::ListCometNames(sourcePath, names);
  }
  // A file that cannot be opened leaves the list empty; one whose reading
  // fails part-way shows the names read before, and the message says so.
  if (outcome != velorin::ReadOutcome::Completed) {
    ShowMessageNaming(velorin::PreviewMessage(outcome, sourcePath), MB_OK, {sourcePath});
  }
}

void CConverterDialog::OnBrowseDestination() {
  CSelectFolderDialog dialog(nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, this);
  if (dialog.DoModal() != IDOK) {
    ReportFileDialogFailure(dialog);
    return;
  }
  SetDlgItemText(IDC_DESTINATION_FOLDER, dialog.GetSelectedFolder(), CodePage::kAnsi);
}
