#pragma once
// The findings of one verification in the order they were added; never two that are the same.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "editors/verifier/clsModelVerifyError.h"

class clsModelVerifyErrors {
 public:
  using Finding = std::shared_ptr<clsModelVerifyError>;

  // The kept finding that is the same as the new one, else the new one, appended (under key
  // when key is not empty; a key already in use throws std::invalid_argument).
  Finding Add(int32_t severity, const std::string& message, const std::string& context, int16_t helpID,
              const std::string& key = "");

  int32_t Count() const { return static_cast<int32_t>(findings_.size()); }
  // By 1-based position or by key; throws std::out_of_range when there is none.
  Finding Item(int32_t index) const;
  Finding Item(const std::string& key) const;
  void Remove(int32_t index);
  void Remove(const std::string& key);
  bool Exists(const clsModelVerifyError& finding) const;
  void Clear();

  // The findings in order.
  std::vector<Finding>::const_iterator begin() const { return findings_.begin(); }
  std::vector<Finding>::const_iterator end() const { return findings_.end(); }

 private:
  size_t positionOf(int32_t index) const;
  size_t positionOf(const std::string& key) const;
  void removeAt(size_t position);

  std::vector<Finding> findings_;
  std::vector<std::string> keys_;
  // How many kept findings have each identity (SameAs), so that a verification with many
  // findings does not compare each new one with all before it.
  std::unordered_map<std::string, int32_t> identities_;
};
