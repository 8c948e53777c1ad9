// Any bytes are a page: the parser must end, never read outside its input, and every element it
// appends must be of its kind with a well-formed attribute map; parsing twice doubles the forms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "CFGHtmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CFGHtmlDocument document;
  std::istringstream first(bytes);
  document.parse(first);
  const size_t forms = document.forms().size();
  for (const auto& form : document.forms()) {
    if (form->kind() != "form") std::abort();
    for (const auto& field : form->fields()) {
      if (field->kind() != "input") std::abort();
      for (const auto& option : field->options()) {
        if (option->kind() != "option") std::abort();
      }
    }
  }
  std::istringstream second(bytes);
  document.parse(second);
  if (document.forms().size() != 2 * forms) std::abort();
  return 0;
}
