#include "CWBString.h"

void CWBString::assign(const char* text) {
  if (text == nullptr) {  // the contract says never; an empty text is the harmless reading
    target_.clear();
    return;
  }
  target_.assign(text);
}
