/*
 * Provides file monikers that hold a path as plain text and can work out the relative path from
 * one to another. The paths are not looked up on disk. CreateFileMoniker and CreateBindCtx return
 * objects with one reference for the caller; the bind context adds no behaviour of its own, and
 * GetDisplayName ignores the one it is given.
 */
#include "platform/com/moniker.h"

#include <new>
#include <string>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/standaloneobject.h"

const IID IID_IMoniker = {0x0000000F, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IBindCtx = {0x0000000E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

class BindContext final : public platform::StandaloneObject<IBindCtx, IID_IBindCtx> {};

// Splits at slashes and drops empty parts, so "/a//b/" gives a and b. A leading slash is lost, so
// callers must test for an absolute path themselves.
std::vector<std::u16string> components(const std::u16string& path) {
  std::vector<std::u16string> parts;
  std::u16string part;
  for (char16_t c : path) {
    if (c == u'/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

class FileMoniker final : public platform::StandaloneObject<IMoniker, IID_IMoniker> {
 public:
  explicit FileMoniker(std::u16string path) : path_(std::move(path)) {}
  const std::u16string& path() const { return path_; }

  HRESULT RelativePathTo(IMoniker* other, IMoniker** relative) override;
  // The caller owns the returned buffer and frees it with CoTaskMemFree.
  HRESULT GetDisplayName(IBindCtx*, IMoniker*, OLECHAR** name) override {
    if (name == nullptr) return E_POINTER;
    auto* out = static_cast<OLECHAR*>(CoTaskMemAlloc((path_.size() + 1) * sizeof(OLECHAR)));
    if (out == nullptr) return E_OUTOFMEMORY;
    path_.copy(out, path_.size());
    // copy writes no terminator; the extra element allocated above is for it.
    out[path_.size()] = u'\0';
    *name = out;
    return S_OK;
  }

 private:
  std::u16string path_;
};

HRESULT FileMoniker::RelativePathTo(IMoniker* other, IMoniker** relative) {
  if (relative == nullptr) return E_POINTER;
  *relative = nullptr;
  if (other == nullptr) return E_INVALIDARG;
  // Only monikers of this class have a path to compare; for others the cast gives null.
  auto* target = dynamic_cast<FileMoniker*>(other);
  const bool fromAbsolute = !path_.empty() && path_[0] == u'/';
  // An absolute and a relative path have no common start, so the other moniker itself is returned,
  // with a reference added and MK_S_HIM to say so.
  if (target == nullptr || fromAbsolute != (!target->path_.empty() && target->path_[0] == u'/')) {
    other->AddRef();
    *relative = other;
    return MK_S_HIM;
  }
  std::vector<std::u16string> folder = components(path_);
  if (!folder.empty()) folder.pop_back();  // the moniker names a file: start from its folder
  const std::vector<std::u16string> to = components(target->path_);
  // From docs/a/x.txt to docs/b/y.txt, folder holds docs and a, and common becomes 1. Leaving a
  // adds one "..", then the rest of the target follows: ../b/y.txt.
  size_t common = 0;
  while (common < folder.size() && common < to.size() && folder[common] == to[common]) ++common;
  std::u16string path;
  for (size_t i = common; i < folder.size(); ++i) path += path.empty() ? u".." : u"/..";
  for (size_t i = common; i < to.size(); ++i) {
    if (!path.empty()) path += u'/';
    path += to[i];
  }
  auto* made = new (std::nothrow) FileMoniker(std::move(path));
  if (made == nullptr) return E_OUTOFMEMORY;
  made->AddRef();
  *relative = made;
  return S_OK;
}

}  // namespace

HRESULT CreateFileMoniker(LPCOLESTR path, IMoniker** moniker) {
  if (moniker == nullptr) return E_POINTER;
  *moniker = nullptr;
  if (path == nullptr) return E_INVALIDARG;
  auto* made = new (std::nothrow) FileMoniker(path);
  if (made == nullptr) return E_OUTOFMEMORY;
  made->AddRef();
  *moniker = made;
  return S_OK;
}

HRESULT CreateBindCtx(uint32_t reserved, IBindCtx** context) {
  if (context == nullptr) return E_POINTER;
  *context = nullptr;
  if (reserved != 0) return E_INVALIDARG;
  auto* made = new (std::nothrow) BindContext();
  if (made == nullptr) return E_OUTOFMEMORY;
  made->AddRef();
  *context = made;
  return S_OK;
}
