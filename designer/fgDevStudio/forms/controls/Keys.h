#pragma once
// Keys of the controls' collections compare without regard to letter case; the empty key names
// nothing.
#include <string>

#include <QString>

namespace controls {

inline bool SameKey(const std::string& a, const std::string& b) {
  return !a.empty() && QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace controls
