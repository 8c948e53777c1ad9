#pragma once
// An IWBVarList that keeps pairs exactly in arrival order, for comparing with expected lists.
#include <string>
#include <utility>
#include <vector>

#include "IWBString.h"
#include "IWBVarList.h"

using Pairs = std::vector<std::pair<std::string, std::string>>;

class PairList : public IWBVarList {
 public:
  Pairs items;
  void add(const char* name, const char* value) override { items.emplace_back(name, value); }
};

class TextValue : public IWBString {
 public:
  std::string text;
  explicit TextValue(std::string initial = {}) : text(std::move(initial)) {}
  void assign(const char* value) override { text = value; }
};
