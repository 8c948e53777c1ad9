#pragma once
// The help engine. A help file is an HTML file: the contents open the file, a context number or a
// keyword opens it at that anchor ("#1024", "#keyword"), quitting closes nothing (the browser owns
// its window). A help file name may carry ">window", the name of a secondary help window, which a
// browser has no use for.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

namespace helpcommand {
constexpr uint32_t HELP_CONTEXT = 0x1;
constexpr uint32_t HELP_QUIT = 0x2;
constexpr uint32_t HELP_INDEX = 0x3;
constexpr uint32_t HELP_CONTENTS = 0x3;
constexpr uint32_t HELP_FINDER = 0xB;
constexpr uint32_t HELP_KEY = 0x101;
constexpr uint32_t HELP_PARTIALKEY = 0x105;
}  // namespace helpcommand

class Help {
 public:
  // True when the help file exists and the URL opener took the request. Commands other than the
  // ones above are refused with false.
  static bool show(const std::string& helpFile, uint32_t command, uint64_t data);
  static bool showKeyword(const std::string& helpFile, const std::string& keyword);
  // Hands any URL or document path to the URL opener; true when the opener took it.
  static bool openUrl(const std::string& url);

  // Replaces the URL opener (the desktop's xdg-open by default); an empty function restores it.
  static void setUrlOpener(std::function<bool(const std::string& url)> opener);
};

}  // namespace platform
