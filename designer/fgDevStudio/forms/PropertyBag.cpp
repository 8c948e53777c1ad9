/*
 * Lower-cases the name on every read, write and erase of the map, because an entry stored under
 * any other spelling could never be found again.
 */
#include "forms/PropertyBag.h"

QVariant PropertyBag::ReadProperty(const QString& name, const QVariant& defaultValue) const {
  auto found = values_.find(name.toLower());
  return found == values_.end() ? defaultValue : found->second;
}

void PropertyBag::WriteProperty(const QString& name, const QVariant& value, const QVariant& defaultValue) {
  if (value == defaultValue) {
    // Erasing drops an earlier non-default value, so a later read gives its caller's default.
    values_.erase(name.toLower());
  } else {
    values_[name.toLower()] = value;
  }
}

bool PropertyBag::contains(const QString& name) const { return values_.count(name.toLower()) != 0; }
