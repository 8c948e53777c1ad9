/*
 * Stores findings and their keys in two parallel vectors, so one position is good for both, and
 * counts each finding's identity string in a map. Add and removeAt change all three together; a
 * change made to only one of them breaks later lookups. Access by index or by key is first turned
 * into a zero-based position, and that step does the throwing.
 */
#include "editors/verifier/clsModelVerifyErrors.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Equal exactly when SameAs holds.
std::string identity(const clsModelVerifyError& finding) {
  std::string key = std::to_string(finding.Severity) + ':' + std::to_string(finding.HelpID) + ':';
  // The length in front keeps the context from running into the message: context "ab" with text
  // "c" ends in "2:abc", while "a" with "bc" ends in "1:abc".
  key += std::to_string(finding.Context.size()) + ':' + finding.Context;
  key += finding.ErrorText;
  return key;
}

}  // namespace

clsModelVerifyErrors::Finding clsModelVerifyErrors::Add(int32_t severity, const std::string& message,
                                                        const std::string& context, int16_t helpID,
                                                        const std::string& key) {
  auto finding = std::make_shared<clsModelVerifyError>();
  finding->ErrorText = message;
  finding->Context = context;
  finding->HelpID = helpID;
  finding->Severity = severity;
  // Duplicates are settled before the key is checked, so a duplicate's key is dropped and one
  // already in use does not throw. The map answers the usual case; the scan runs only when a match
  // is there.
  if (Exists(*finding)) {
    for (const Finding& kept : findings_) {
      if (kept->SameAs(*finding)) return kept;
    }
  }
  if (!key.empty() && std::find(keys_.begin(), keys_.end(), key) != keys_.end()) {
    throw std::invalid_argument("The key " + key + " is already in use.");
  }
  findings_.push_back(finding);
  keys_.push_back(key);
  // Counted from the fields as they are now. The caller shares this object, so its fields must not
  // change while it is kept, or removeAt would look for another identity.
  ++identities_[identity(*finding)];
  return finding;
}

clsModelVerifyErrors::Finding clsModelVerifyErrors::Item(int32_t index) const { return findings_[positionOf(index)]; }

clsModelVerifyErrors::Finding clsModelVerifyErrors::Item(const std::string& key) const {
  return findings_[positionOf(key)];
}

void clsModelVerifyErrors::Remove(int32_t index) { removeAt(positionOf(index)); }

void clsModelVerifyErrors::Remove(const std::string& key) { removeAt(positionOf(key)); }

bool clsModelVerifyErrors::Exists(const clsModelVerifyError& finding) const {
  return identities_.count(identity(finding)) != 0;
}

void clsModelVerifyErrors::Clear() {
  findings_.clear();
  keys_.clear();
  identities_.clear();
}

size_t clsModelVerifyErrors::positionOf(int32_t index) const {
  // With three findings, 1 to 3 pass and 3 becomes position 2. Checking first keeps 0 from
  // wrapping round to a huge size_t.
  if (index < 1 || index > Count()) throw std::out_of_range("No finding at position " + std::to_string(index) + ".");
  return static_cast<size_t>(index - 1);
}

size_t clsModelVerifyErrors::positionOf(const std::string& key) const {
  // Findings without a key hold an empty one here, so an empty key must not be searched for.
  const auto found = key.empty() ? keys_.end() : std::find(keys_.begin(), keys_.end(), key);
  if (found == keys_.end()) throw std::out_of_range("No finding under the key " + key + ".");
  return static_cast<size_t>(found - keys_.begin());
}

void clsModelVerifyErrors::removeAt(size_t position) {
  // The identity has to be taken before the finding is erased below.
  const auto kept = identities_.find(identity(*findings_[position]));
  if (--kept->second == 0) identities_.erase(kept);
  findings_.erase(findings_.begin() + static_cast<std::ptrdiff_t>(position));
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(position));
}
