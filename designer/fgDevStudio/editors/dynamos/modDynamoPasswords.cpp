/*
 * Holds passwords in one process-wide map keyed by the whole document text. Take removes what it
 * returns, so a second Take for the same text finds nothing.
 */
#include "editors/dynamos/modDynamoPasswords.h"

#include <map>

namespace modDynamoPasswords {

namespace {
// The user-interface thread alone uses the table.
std::map<std::u16string, std::string>& table() {
  static std::map<std::u16string, std::string> passwords;
  return passwords;
}
}  // namespace

void Remember(const std::u16string& document, const std::string& password) { table()[document] = password; }

std::optional<std::string> Take(const std::u16string& document) {
  const auto found = table().find(document);
  if (found == table().end()) return std::nullopt;
  // Moved out before the erase, which destroys the entry and invalidates the iterator.
  std::string password = std::move(found->second);
  table().erase(found);
  return password;
}

void Forget(const std::u16string& document) { table().erase(document); }

}  // namespace modDynamoPasswords
