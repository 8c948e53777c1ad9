#pragma once
// The loaded forms, in the order they were loaded. A form joins when it loads and leaves when it
// is unloaded or its window goes; its name is its object name. Positions count from 0, the first
// loaded form (the main window) first, as the form run time counts them. User-interface thread
// only.
#include <cstdint>
#include <string>

class QWidget;

namespace Forms {

// From now on the form belongs to the collection; loading a loaded form changes nothing.
void Load(QWidget& form);
// The form leaves and its window is destroyed once control is back in the event loop, so a
// form may unload itself from its own handlers.
void Unload(QWidget& form);
int32_t Count();
// Null beyond the last position.
QWidget* Item(int32_t index);
bool IsLoaded(const QWidget& form);
// True when a loaded form has exactly that name (letter case counts).
bool IsFormLoaded(const std::string& name);
// Shows or hides every loaded form.
void SetVisible(bool visible);

}  // namespace Forms
