#pragma once

// The main window of Velorin: the four-step wizard dialog (template 102).

#include <cstdint>

#include "framework.h"

class CConverterDialog : public CDialog {
 public:
  // Loads the application icon; creates no window.
  explicit CConverterDialog(CWnd* parent = nullptr) noexcept;
  ~CConverterDialog() override = default;

 protected:
  // Binds the name list (1009) to m_list.
  void DoDataExchange(CDataExchange* pDX) override;
  // Binds the controls, sets the icons and puts the wizard in its start
  // state; returns TRUE (the platform then focuses OK).
  BOOL OnInitDialog() override;

  // Draws the icon in the middle of the minimised window; otherwise the
  // platform paints.
  void OnPaint();
  // The icon shown while the minimised window is dragged.
  HCURSOR OnQueryDragIcon();

  // Button commands.
  void OnCreateDataFile();
  void OnNext();
  void OnPrevious();
  // The source file from the open-file dialog into 1001, and its comet
  // names in the list in place of those it held (none when the file cannot
  // be opened). A dialog that fails (rather than being
  // cancelled) is reported in a message box, and nothing changes.
  void OnBrowseSource();
  // The destination folder from the folder picker into 1003; a failure of
  // the picker is reported as for the source.
  void OnBrowseDestination();

 private:
  std::int16_t m_nStep;  // the wizard's step; set by OnInitDialog before any use
  CListBox m_list;
  HICON m_hIcon;

  DECLARE_MESSAGE_MAP()
};
