/*
 * Runs the pickers on the one common-dialog object that modGlobal hands out. A picker goes through
 * prepare for owner, flags and title, writes its own inputs, shows the dialog through run and
 * reads the result back from the same object once the user has confirmed. As the object is shared,
 * the writes belong before the show and the reads straight after it.
 */
#include "forms/modCommonDialogs.h"

#include <QFont>
#include <QWidget>

#include "FGAUTOUTILITYLib.h"
#include "platform/com/font.h"
#include "platform/window.h"
#include "shell/modAutomation.h"
#include "shell/modGlobal.h"
#include "shell/modUtility.h"

namespace modCommonDialogs {

namespace {

using modAutomation::Check;

IComDlg& prepare(QWidget* owner, int32_t flags, const std::string& title) {
  IComDlg& dialogs = modGlobal::gComDlg();
  Check(dialogs.put_hWnd(owner != nullptr ? platform::windowHandle(owner) : 0));
  Check(dialogs.put_Flags(flags));
  modAutomation::WriteText(&dialogs, &IComDlg::put_Title, title);
  return dialogs;
}

// The pointer to the show method lets the four pickers share one check. A failing HRESULT goes to
// Check, while a plain cancel comes back as false.
bool run(IComDlg& dialogs, HRESULT (IComDlg::*show)(VARIANT_BOOL*)) {
  VARIANT_BOOL confirmed = VARIANT_FALSE;
  Check((dialogs.*show)(&confirmed));
  return confirmed != VARIANT_FALSE;
}

}  // namespace

bool ShowColor(QWidget* owner, int32_t flags, const std::string& title, int32_t& color) {
  IComDlg& dialogs = prepare(owner, flags, title);
  // The incoming value may be an automation colour, so the dialog gets it translated; color itself
  // keeps its value until the user confirms.
  Check(dialogs.put_Color(modUtility::TranslateColor(static_cast<uint32_t>(color))));
  if (!run(dialogs, &IComDlg::ShowColor)) return false;
  Check(dialogs.get_Color(&color));
  return true;
}

bool ShowFont(QWidget* owner, int32_t flags, const std::string& title, QFont& font, int32_t& color) {
  IComDlg& dialogs = prepare(owner, flags, title);
  Check(dialogs.put_Color(modUtility::TranslateColor(static_cast<uint32_t>(color))));
  platform::ComPtr<IFont> given;
  // The dialog's font object is fetched, overwritten with the caller's font and put back, so the
  // dialog opens on the current choice.
  Check(dialogs.get_Font(given.put()));
  modUtility::CopyFont(*given.get(), font);
  Check(dialogs.putref_Font(given.get()));
  if (!run(dialogs, &IComDlg::ShowFont)) return false;
  platform::ComPtr<IFont> chosen;
  Check(dialogs.get_Font(chosen.put()));
  modUtility::CopyFont(font, *chosen.get());
  Check(dialogs.get_Color(&color));
  return true;
}

bool ShowOpen(QWidget* owner, int32_t flags, const std::string& title, const std::string& initialFolder,
              const std::string& filter, std::string& path) {
  IComDlg& dialogs = prepare(owner, flags, title);
  modAutomation::WriteText(&dialogs, &IComDlg::put_InitDir, initialFolder);
  modAutomation::WriteText(&dialogs, &IComDlg::put_Filter, filter);
  const bool confirmed = run(dialogs, &IComDlg::ShowOpen);
  // path is overwritten on cancel too, so a caller should not pass the variable that holds its
  // current setting.
  path = confirmed ? modAutomation::ReadText(&dialogs, &IComDlg::get_Path) : std::string();
  return confirmed;
}

bool BrowseForFolder(QWidget* owner, int32_t flags, const std::string& title, const std::string& initialFolder,
                     std::string& path) {
  IComDlg& dialogs = prepare(owner, flags, title);
  modAutomation::WriteText(&dialogs, &IComDlg::put_InitDir, initialFolder);
  const bool confirmed = run(dialogs, &IComDlg::BrowseForFolder);
  path = confirmed ? modAutomation::ReadText(&dialogs, &IComDlg::get_Path) : std::string();
  return confirmed;
}

}  // namespace modCommonDialogs
