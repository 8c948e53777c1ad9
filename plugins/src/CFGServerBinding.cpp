#include "CFGServerBinding.h"

#include "UFGPluginSupport.h"

CFGServerBinding::CFGServerBinding(const Texts& texts, const std::vector<const char*>& entryNames,
                                   const void* pluginAddress) {
  // Runs while the web server loads the plug-in: nothing may escape.
  try {
    bind(texts, entryNames, pluginAddress);
  } catch (...) {
    bound_ = false;
  }
}

void CFGServerBinding::bind(const Texts& texts, const std::vector<const char*>& entryNames,
                            const void* pluginAddress) {
  const std::string registryBase = UFGPluginSupport::readRegistryBase(platform::moduleFolder(pluginAddress));

  std::string programs;
  if (!UFGPluginSupport::readRegistryString(registryBase + "\\Rendition Locations", "Programs", programs)) {
    UFGPluginSupport::showProxyError(texts.proxyTitle, "Cannot find Programs value in registry");
    return;
  }

  // The folder as stored: a trailing "/" only doubles the separator.
  const std::string libraryPath = programs + "/" + texts.libraryFile;
  if (!module_.open(libraryPath)) {
    UFGPluginSupport::showProxyError(texts.proxyTitle, texts.loadFailure + libraryPath);
    return;
  }

  entries_.clear();
  bool complete = true;
  for (const char* name : entryNames) {
    void* address = module_.symbol(name);
    entries_.push_back(address);
    complete = complete && address != nullptr;
  }
  if (!complete) {
    UFGPluginSupport::showProxyError(texts.proxyTitle, "Failed GetProcAddress for " + libraryPath);
    return;  // the library stays loaded until the plug-in is unloaded
  }
  bound_ = true;
}
