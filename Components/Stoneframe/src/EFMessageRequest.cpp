/*
 * Turns one message request into text and names the user's language for the choice of a message
 * file. efRequestMessage empties the set's queue, pushes the message number with its tagged
 * arguments and pops the finished text; when the last push fails, a fixed English text for the
 * set's status takes its place. efUserLanguage depends on the environment alone.
 */
#include "EFMessageRequest.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/kessvc.h"

namespace ks = platform::kessvc;

namespace {

std::string statusText(unsigned long status) {
  // The status arrives as an unsigned long; narrowing it to 32 bits brings a negative one back, so
  // that -1 matches its case.
  switch (static_cast<int32_t>(status)) {
    case 0: return "Message ok, but failed?";
    case 2: return "General error reading an open message file";
    case 3: return "Message file could not be opened";
    case 4: return "Could not read version information from message file";
    case 5: return "Failed to get message due to empty message set";
    case 6: return "Message file has incorrect length or failed a crc check";
    case -1: return "Ran out of Memory while retrieving message";
    default: return "Unknown error reading a message file";
  }
}

// A request that ended early must not leave its arguments or text to the next one.
void dropQueued(int32_t set) {
  while (ks::kesMessageSetCount(set) != 0) std::free(ks::kesMessageSetPopNLS(set));
}

}  // namespace

std::string efUserLanguage() {
  // The user's locale as the C library would choose it for collation.
  const char* names[] = {"LC_ALL", "LC_COLLATE", "LANG"};
  std::string locale;
  // The first variable with a non-empty value wins; an empty LC_ALL counts as not set.
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  // "de_DE.UTF-8" becomes "de_DE", then "de", and is returned as "german". "C" has no entry in the
  // table and comes back as "c".
  locale = locale.substr(0, locale.find('.'));
  locale = locale.substr(0, locale.find('_'));
  locale = locale.substr(0, locale.find('@'));
  for (char& c : locale) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The locale names here give the language as its code; message files are entered by name.
  static const struct {
    const char* code;
    const char* language;
  } kLanguages[] = {{"en", "english"},  {"de", "german"},  {"fr", "french"},   {"es", "spanish"},
                    {"it", "italian"},  {"nl", "dutch"},   {"pt", "portuguese"}, {"sv", "swedish"},
                    {"da", "danish"},   {"no", "norwegian"}, {"nb", "norwegian"}, {"fi", "finnish"},
                    {"ja", "japanese"}, {"zh", "chinese"}, {"ko", "korean"},   {"ru", "russian"},
                    {"pl", "polish"},   {"cs", "czech"},   {"hu", "hungarian"}, {"el", "greek"},
                    {"tr", "turkish"}};
  for (const auto& entry : kLanguages) {
    if (locale == entry.code) return entry.language;
  }
  return locale;
}

std::string efRequestMessage(int32_t set, unsigned long id, va_list args, const std::function<unsigned long()>& status) {
  const uint32_t number = static_cast<uint32_t>(id);
  dropQueued(set);
  int32_t result = 1;
  bool any = false;
  std::vector<const char*> texts;
  int n = 0;
  // At most two arguments are read. After the second the loop ends without looking for the end
  // tag.
  while (n < 2) {
    const int tag = va_arg(args, int);
    if (tag == ks::tagEnd) break;
    any = true;
    switch (tag) {
      case ks::tagLong:
      case ks::tagUnsigned:
      case ks::tagHex:
        result = ks::kesMessageSetPush(set, number, tag, va_arg(args, int32_t), ks::tagEnd);
        break;
      case ks::tagDouble:
        result = ks::kesMessageSetPush(set, number, tag, va_arg(args, double), ks::tagEnd);
        break;
      case ks::tagText:
        // Texts wait until the tags are read, so that two of them go into a single push.
        texts.push_back(va_arg(args, const char*));
        break;
      default:
        // The type of an argument behind an unknown tag is not known, so it cannot be skipped and
        // the request ends here.
        dropQueued(set);
        return "Cannot get message - Invalid Parameters";
    }
    ++n;
  }
  if (texts.size() == 1) result = ks::kesMessageSetPush(set, number, ks::tagText, texts[0], ks::tagEnd);
  if (texts.size() == 2) {
    result = ks::kesMessageSetPush(set, number, ks::tagText, texts[0], ks::tagText, texts[1], ks::tagEnd);
  }
  if (!any) result = ks::kesMessageSetPush(set, number, ks::tagEnd);
  if (result != 1) {
    dropQueued(set);
    return statusText(status());
  }
  // The popped text is owned here and released with free once it is copied; a null one gives an
  // empty string.
  char* text = ks::kesMessageSetPopNLS(set);
  std::string out = text == nullptr ? std::string() : text;
  std::free(text);
  return out;
}
