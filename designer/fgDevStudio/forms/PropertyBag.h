#pragma once
// The store of a user control's saved properties on its form: a value equal to its default is not
// written, and reading a missing one gives the default. Names compare without regard to case.
#include <QString>
#include <QVariant>
#include <map>

class PropertyBag {
 public:
  QVariant ReadProperty(const QString& name, const QVariant& defaultValue) const;
  void WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue);
  bool contains(const QString& name) const;

 private:
  std::map<QString, QVariant> values_;  // by lower-case name
};
