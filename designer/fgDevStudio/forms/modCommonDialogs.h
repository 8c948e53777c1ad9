#pragma once
// The dialogs' calls of the shared common-dialog object (gComDlg): each sets every property the
// call reads, so nothing of an earlier caller's leaks in, and answers whether the user confirmed.
// A failing call raises std::runtime_error.
#include <cstdint>
#include <string>

class QFont;
class QWidget;

namespace modCommonDialogs {

// color is an automation colour on the way in and the chosen RGB colour on the way out.
bool ShowColor(QWidget* owner, int32_t flags, const std::string& title, int32_t& color);
bool ShowFont(QWidget* owner, int32_t flags, const std::string& title, QFont& font, int32_t& color);
// filter is the "|"-separated text; path is the chosen file, empty when cancelled.
bool ShowOpen(QWidget* owner, int32_t flags, const std::string& title, const std::string& initialFolder,
              const std::string& filter, std::string& path);
bool BrowseForFolder(QWidget* owner, int32_t flags, const std::string& title, const std::string& initialFolder,
                     std::string& path);

}  // namespace modCommonDialogs
