// FAUtility: file and path services for the designer. One object per process, made with the
// server and living until it is unloaded; each reference to it counts in the module lock count.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "UFCInstallInfo.h"
#include "UFCStringRes.h"
#include "UFCUtility.h"
#include "FGAUTOUTILITYLib.h"
#include "UtilityObjects.h"
#include "centerWindow.h"
#include "fileText.h"
#include "platform/com/activation.h"
#include "platform/com/automationguard.h"
#include "platform/com/automationobject.h"
#include "platform/com/moniker.h"
#include "platform/shellfileop.h"

namespace {

using platform::fromBstr;
using platform::toVariantBool;

// The 8-bit text of an automation string with every character it holds, NULs included: the
// name lists of FileOperation are bounded by the string's length, not by a double NUL.
std::string wholeText(BSTR text) { return platform::utf16ToUtf8(platform::bstrView(text)); }

// Follows links, so a link to a folder counts as a folder. A failing stat, as for a missing path,
// reads as "not a folder" and not as an error.
bool isFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The length limit counts bytes of the 8-bit text, not characters. The first character must be an
// ASCII letter or digit, so "report.txt" passes while ".profile" and "_draft" are refused.
bool validFileName(const std::string& name) {
  if (name.empty() || name.size() > 256) return false;
  if (name.find_first_of("\"*/\\|?<>") != std::string::npos) return false;
  return isAsciiAlnum(name.front());
}

// The separators stay in the parts: the drive keeps its colon, the directory its closing slash and
// the extension its dot. Joining the four in order gives back the path that was split.
struct PathParts {
  std::string drive, directory, name, extension;
};

// Cuts from the left, working on what remains: "C:\data\report.txt" gives "C:", "\data\", "report"
// and ".txt". Either kind of slash ends a directory.
PathParts splitPath(const std::string& path) {
  PathParts parts;
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    parts.drive = rest.substr(0, 2);
    rest.erase(0, 2);
  }
  const size_t slash = rest.find_last_of("\\/");
  if (slash != std::string::npos) {
    parts.directory = rest.substr(0, slash + 1);
    rest.erase(0, slash + 1);
  }
  // Searched only after the directory is cut off, so a dot in a folder name is never taken for an
  // extension. The last dot decides: "a.tar.gz" gives "a.tar" and ".gz", and ".profile" gives a
  // blank name with the extension ".profile".
  const size_t dot = rest.rfind('.');
  if (dot == std::string::npos) {
    parts.name = rest;
  } else {
    parts.name = rest.substr(0, dot);
    parts.extension = rest.substr(dot);
  }
  return parts;
}

// Adds to the caller's string and does not replace it, so the variable must hold null or a valid
// BSTR on entry. A null target means the caller does not want that part.
void appendTo(BSTR* target, const std::string& part) {
  if (target == nullptr) return;
  // The joined string is built before the old one is freed, because the old text is read for it.
  BSTR joined = platform::newBstr(fromBstr(*target) + part);
  SysFreeString(*target);
  *target = joined;
}

// Removes everything inside the open folder `folder`, never following a link and never changing
// the current folder. Entries whose names begin with "." stay, and make the result false.
bool removeContents(int folder) {
  // fdopendir takes over the descriptor it is given and closedir closes it. Listing through a
  // duplicate leaves `folder` open for the calls below and for the caller, who closes it.
  const int listing = ::dup(folder);
  if (listing < 0) return false;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return false;
  }
  bool complete = true;
  for (dirent* entry = ::readdir(entries); entry != nullptr; entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    // A kept entry does not stop the loop, so its siblings are still removed. The false result
    // does stop the callers from removing this folder and the ones above it.
    if (name.front() == '.') {
      if (name != "." && name != "..") complete = false;
      continue;
    }
    struct stat status {};
    // The entry itself is examined, not what it points to. A link to a folder is therefore no
    // directory here and is unlinked below, with its target left alone.
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      complete = false;
      break;
    }
    if (!S_ISDIR(status.st_mode)) {
      if (::unlinkat(folder, name.c_str(), 0) != 0) {
        complete = false;
        break;
      }
      continue;
    }
    // O_NOFOLLOW repeats the link check at the open: if the entry was exchanged for a link since
    // fstatat, the open fails and the walk stays inside the tree.
    const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      complete = false;
      break;
    }
    // A read-only folder's entries cannot be removed: give its owner write access first.
    if ((status.st_mode & S_IWUSR) == 0) ::fchmod(sub, (status.st_mode & 07777) | S_IWUSR);
    const bool emptied = removeContents(sub);
    ::close(sub);
    // A folder can only be removed when empty, so the removal is not tried after an incomplete
    // clearing. The first failure ends the loop, and what was removed before it stays removed.
    if (!emptied || ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) {
      complete = false;
      break;
    }
  }
  ::closedir(entries);
  return complete;
}

// A missing folder or a plain file fails at the open, before anything is removed. The folder
// itself goes last, by path, and only when its contents went completely.
bool deleteTree(const std::string& path) {
  const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  const bool emptied = removeContents(folder);
  ::close(folder);
  return emptied && ::rmdir(path.c_str()) == 0;
}

class CFAUtility final : public IFAUtility, public ISupportErrorInfo {
 public:
  // Both bases bring their own IUnknown, so IID_IUnknown is answered through IFAUtility: a caller
  // comparing identities must get the same pointer each time. A granted interface counts as one
  // more module lock.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IFAUtility) {
      *object = static_cast<IFAUtility*>(this);
    } else if (iid == IID_ISupportErrorInfo) {
      *object = static_cast<ISupportErrorInfo*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // The object keeps no count of its own, so the returned 2, and the 1 from Release, are fixed
  // values. Neither is zero, which a caller would read as the object being gone. A missing Release
  // leaves the module locked.
  ULONG AddRef() override {
    platform::thisServerModule().lock();
    return 2;
  }
  ULONG Release() override {
    platform::thisServerModule().unlock();
    return 1;
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return iid == IID_IFAUtility ? S_OK : S_FALSE; }

  HRESULT FileExists(const char* sFileName, VARIANT_BOOL* bExists) override {
    if (bExists == nullptr) return E_POINTER;
    return guarded([&] {
      *bExists = toVariantBool(sFileName != nullptr && UFCUtility::fileExists(sFileName));
      return S_OK;
    });
  }
  HRESULT SplitPath(BSTR* Path, BSTR* Drive, BSTR* Directory, BSTR* Filename, BSTR* Extension) override {
    return guarded([&] {
      // All parts are computed before the first output is written, so a Path variable that is also
      // passed as an output is still read in time.
      const PathParts parts = splitPath(Path == nullptr ? std::string() : fromBstr(*Path));
      appendTo(Drive, parts.drive);
      appendTo(Directory, parts.directory);
      appendTo(Filename, parts.name);
      appendTo(Extension, parts.extension);
      return S_OK;
    });
  }
  HRESULT DirectoryExists(BSTR DirectoryName, VARIANT_BOOL* bExists) override {
    if (bExists == nullptr) return E_POINTER;
    return guarded([&] {
      *bExists = toVariantBool(DirectoryName != nullptr && isFolder(fromBstr(DirectoryName)));
      return S_OK;
    });
  }
  HRESULT IsValidFileName(BSTR sFileName, VARIANT_BOOL* bSuccess) override {
    if (bSuccess == nullptr) return E_POINTER;
    return guarded([&] {
      *bSuccess = toVariantBool(validFileName(fromBstr(sFileName)));
      return S_OK;
    });
  }
  // A save that reports false still returns S_OK, so callers must look at bSuccess and not only at
  // the HRESULT.
  HRESULT SaveFileText(BSTR sFileName, BSTR sText, VARIANT_BOOL* bSuccess) override {
    if (bSuccess == nullptr) return E_POINTER;
    return guarded([&] {
      *bSuccess = toVariantBool(saveFileText(fromBstr(sFileName), fromBstr(sText)));
      return S_OK;
    });
  }
  HRESULT GetFileText(BSTR sFileName, BSTR* sFileText, VARIANT_BOOL* bSuccess) override {
    if (bSuccess == nullptr) return E_POINTER;
    *bSuccess = VARIANT_FALSE;
    return guarded([&] {
      const std::string name = fromBstr(sFileName);
      std::string text;
      // A missing or unreadable file is no error: the call returns S_OK with bSuccess false and
      // leaves the caller's sFileText as it was.
      if (!UFCUtility::fileExists(name) || !readFileText(name, text)) return S_OK;
      if (sFileText == nullptr) return E_POINTER;
      // Allocated before the caller's old string is freed. That string is released here, so the
      // variable must hold null or a valid BSTR on entry.
      BSTR read = platform::newBstr(text);
      SysFreeString(*sFileText);
      *sFileText = read;
      *bSuccess = VARIANT_TRUE;
      return S_OK;
    });
  }
  // The two unnamed parameters are ignored. The flags arrive signed and are cast to uint16_t so
  // that a set top bit is not extended: -32768 becomes 0x8000.
  HRESULT FileOperation(int32_t, int16_t wFunc, BSTR sFrom, BSTR sTo, const char*, int16_t fFlags,
                        VARIANT_BOOL* pRetval) override {
    if (pRetval == nullptr) return E_POINTER;
    *pRetval = VARIANT_FALSE;
    return guarded([&] {
      const platform::FileOperationResult result =
          platform::shellFileOperation(wFunc, wholeText(sFrom), wholeText(sTo), static_cast<uint16_t>(fFlags));
      // A nonzero status is an error, while an aborted operation returns S_OK with pRetval false.
      if (result.status != 0) return E_FAIL;
      *pRetval = toVariantBool(!result.aborted);
      return S_OK;
    });
  }
  HRESULT GetRelativePath(BSTR sPathFrom, BSTR sPathTo, BSTR* sRelativePath) override {
    if (sRelativePath == nullptr) return E_POINTER;
    *sRelativePath = nullptr;
    return guarded([&] {
      IMoniker* from = nullptr;
      IMoniker* to = nullptr;
      // The second moniker is tried only when the first was made, so on failure `from` may be held
      // and must be released.
      if (FAILED(CreateFileMoniker(sPathFrom, &from)) || FAILED(CreateFileMoniker(sPathTo, &to))) {
        if (from != nullptr) from->Release();
        return report("Could not create file moniker");
      }
      IMoniker* relative = nullptr;
      const HRESULT hr = from->RelativePathTo(to, &relative);
      from->Release();
      to->Release();
      // Success codes other than S_OK are refused too. They can come with a moniker, which has to
      // be released before the error is reported.
      if (hr != S_OK) {
        if (relative != nullptr) relative->Release();
        return report("Could not get relative path to file moniker");
      }
      const HRESULT shown = displayName(relative, sRelativePath);
      relative->Release();
      return shown;
    });
  }
  HRESULT GetLongPath(BSTR sFilePath, BSTR* psFullPath) override {
    if (psFullPath == nullptr) return E_POINTER;
    *psFullPath = nullptr;
    return guarded([&] {
      IMoniker* moniker = nullptr;
      // A null path is refused before the moniker call and gives the same error as a path that
      // cannot be made into a moniker.
      if (sFilePath == nullptr || FAILED(CreateFileMoniker(sFilePath, &moniker)))
        return report("Could not create file moniker");
      const HRESULT shown = displayName(moniker, psFullPath);
      moniker->Release();
      return shown;
    });
  }
  HRESULT LoadString(int32_t idsString, BSTR* pRet) override {
    if (pRet == nullptr) return E_POINTER;
    *pRet = nullptr;
    return guarded([&] { return platform::putBstr(pRet, UFCStringRes::getAppString(static_cast<uint32_t>(idsString))); });
  }
  HRESULT Deltree(BSTR DirectoryName, VARIANT_BOOL* bSuccess) override {
    if (bSuccess == nullptr) return E_POINTER;
    // A null name counts as done and gives true. Otherwise true means the whole tree went; false
    // can leave it partly removed.
    return guarded([&] {
      *bSuccess = toVariantBool(DirectoryName == nullptr || deleteTree(fromBstr(DirectoryName)));
      return S_OK;
    });
  }
  HRESULT get_RegistryBaseProduct(BSTR* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    return guarded([&] { return platform::putBstr(pVal, UFCInstallInfo::getRegistryBase() + "\\Fieldgate"); });
  }
  HRESULT get_RegistryBaseKestrin(BSTR* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    return guarded([&] { return platform::putBstr(pVal, UFCInstallInfo::getRegistryBase()); });
  }
  HRESULT CenterWindow(int32_t hWndChild, int32_t hWndParent) override {
    // Catches for itself and does not use guarded, which could return a failure code.
    try {
      centerWindow(hWndChild, hWndParent);
    } catch (...) {
      // Nothing to tell: the member never fails.
    }
    return S_OK;
  }

 private:
  // Being noexcept, it lets no exception reach the COM caller; one that automationCall let through
  // would end the process.
  template <class Body>
  HRESULT guarded(Body&& body) noexcept {
    return platform::automationCall(CLSID_FAUtility, IID_IFAUtility, std::forward<Body>(body));
  }
  // Returns E_FAIL each time, so a method can set the error text and leave in one return
  // statement.
  static HRESULT report(const std::string& text) {
    platform::reportErrorInfo(CLSID_FAUtility, IID_IFAUtility, text);
    return E_FAIL;
  }
  // Throws when the result string cannot be allocated, so it must be called inside guarded. The
  // moniker stays the caller's to release.
  static HRESULT displayName(IMoniker* moniker, BSTR* out) {
    IBindCtx* context = nullptr;
    if (FAILED(CreateBindCtx(0, &context))) return report("Could not get display name of file moniker");
    OLECHAR* name = nullptr;
    const HRESULT hr = moniker->GetDisplayName(context, nullptr, &name);
    context->Release();
    if (hr != S_OK) {
      CoTaskMemFree(name);
      return report("Could not get display name of file moniker");
    }
    *out = SysAllocString(name);
    // GetDisplayName hands over memory from the COM task allocator; it is freed once the BSTR copy
    // has been made.
    CoTaskMemFree(name);
    if (*out == nullptr) throw platform::ComError(E_OUTOFMEMORY);
    return S_OK;
  }
};

// Has static storage and is never deleted through Release, which only unlocks the module.
CFAUtility theUtility;

// Every creation hands out the one object; an aggregation request for IUnknown gets it too, not
// aggregated.
class CFAUtilityFactory final : public platform::StandaloneObject<IClassFactory, IID_IClassFactory> {
 public:
  // A living factory holds a module lock of its own, so the module stays in use even when no
  // reference to the utility object is out.
  CFAUtilityFactory() { platform::thisServerModule().lock(); }
  ~CFAUtilityFactory() override { platform::thisServerModule().unlock(); }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    return theUtility.QueryInterface(iid, object);
  }
  // Any nonzero value locks. Each lock needs its own unlock, since both go to the same count as
  // the object's references.
  HRESULT LockServer(int32_t lock) override {
    if (lock != 0) {
      platform::thisServerModule().lock();
    } else {
      platform::thisServerModule().unlock();
    }
    return S_OK;
  }
};

}  // namespace

// Makes a new factory for each request, though all of them serve the same utility object. The
// reference taken here keeps the factory alive during QueryInterface; after the Release, only the
// caller's reference remains, if one was granted.
HRESULT getFAUtilityClassObject(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  auto* factory = new (std::nothrow) CFAUtilityFactory();
  if (factory == nullptr) return E_OUTOFMEMORY;
  factory->AddRef();
  const HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}
