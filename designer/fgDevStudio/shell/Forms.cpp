/*
 * Keeps one list of weak pointers to the loaded windows. A window leaves through Unload or through
 * its destroyed signal, and both end in forget, which also sweeps out entries whose window is
 * already gone.
 */
#include "shell/Forms.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace Forms {

namespace {

std::vector<QPointer<QWidget>>& loaded() {
  static std::vector<QPointer<QWidget>> all;
  return all;
}

// A form deleted by other means has left already; drop what is left of it.
void forget(const QObject* form) {
  auto& all = loaded();
  all.erase(std::remove_if(all.begin(), all.end(),
                           [form](const QPointer<QWidget>& kept) { return kept == nullptr || kept == form; }),
            all.end());
}

}  // namespace

void Load(QWidget& form) {
  // Loading twice must not add a second entry, which would shift the positions, or a second
  // connection.
  if (IsLoaded(form)) return;
  loaded().emplace_back(&form);
  QObject::connect(&form, &QObject::destroyed, [](QObject* gone) { forget(gone); });
}

void Unload(QWidget& form) {
  // The form leaves the list at once though its window lives until the event loop runs, so Count
  // and IsLoaded already answer without it.
  forget(&form);
  form.hide();
  form.deleteLater();
}

int32_t Count() {
  // The sweep leaves no null entries, which is why IsFormLoaded can use what Item returns
  // unchecked.
  forget(nullptr);
  return static_cast<int32_t>(loaded().size());
}

QWidget* Item(int32_t index) {
  if (index < 0 || index >= Count()) return nullptr;
  return loaded()[static_cast<size_t>(index)];
}

bool IsLoaded(const QWidget& form) {
  const auto& all = loaded();
  return std::any_of(all.begin(), all.end(), [&form](const QPointer<QWidget>& kept) { return kept == &form; });
}

bool IsFormLoaded(const std::string& name) {
  const QString wanted = QString::fromStdString(name);
  for (int32_t i = 0; i < Count(); ++i)
    if (Item(i)->objectName() == wanted) return true;
  return false;
}

void SetVisible(bool visible) {
  forget(nullptr);
  // A form shown may load another; walk the ones there were.
  const std::vector<QPointer<QWidget>> all = loaded();
  for (const QPointer<QWidget>& form : all)
    if (form != nullptr) form->setVisible(visible);
}

}  // namespace Forms
