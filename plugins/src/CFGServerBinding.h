#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/module.h"

// The server library a plug-in binds at load: found through the rendition.cfg beside the plug-in
// and the registry's programs folder, loaded, and every entry point resolved by name. Each failure
// gives one notification and leaves the binding unbound for good.
class CFGServerBinding {
 public:
  struct Texts {
    const char* proxyTitle;     // title of the notifications
    const char* loadFailure;    // text before the library path when it does not load
    const char* libraryFile;    // the server library's file name
  };

  // pluginAddress: any address inside the plug-in, whose folder holds rendition.cfg.
  CFGServerBinding(const Texts& texts, const std::vector<const char*>& entryNames, const void* pluginAddress);
  CFGServerBinding(const CFGServerBinding&) = delete;
  CFGServerBinding& operator=(const CFGServerBinding&) = delete;
  ~CFGServerBinding() = default;  // the library is freed with module_

  bool isBound() const { return bound_; }
  // The resolved entry point at index (order of entryNames); null when unbound.
  void* entry(size_t index) const { return bound_ && index < entries_.size() ? entries_[index] : nullptr; }

 private:
  void bind(const Texts& texts, const std::vector<const char*>& entryNames, const void* pluginAddress);

  platform::Module module_;
  std::vector<void*> entries_;
  bool bound_ = false;
};
