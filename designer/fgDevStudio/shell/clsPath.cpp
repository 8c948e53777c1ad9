/*
 * Splits a path through the utility server's SplitPath and stores the parts in clsPath's fields. A
 * drive the server reports is put back in front of the folders or, without folders, the name.
 */
#include "shell/clsPath.h"

#include "FGAUTOUTILITYLib.h"
#include "platform/com/bstr.h"
#include "shell/RaisedError.h"
#include "shell/modGlobal.h"

namespace {

// Frees its string on every way out, the raise after a failed split included. Copying is barred
// because two owners would free the same string.
class OwnedBstr {
 public:
  explicit OwnedBstr(const std::string& text = std::string()) : bstr_(platform::toBstr(text)) {}
  ~OwnedBstr() { SysFreeString(bstr_); }
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;
  BSTR* put() { return &bstr_; }
  std::string text() const { return platform::fromBstr(bstr_); }

 private:
  BSTR bstr_;
};

}  // namespace

void clsPath::Value(const std::string& path) {
  Drive.clear();
  DirectoryWithoutDrive.clear();
  FileNameWithoutExtension.clear();
  Extension.clear();
  OwnedBstr whole(path), drive, directory, name, extension;
  const HRESULT hr = modGlobal::gUtility().SplitPath(whole.put(), drive.put(), directory.put(), name.put(), extension.put());
  if (FAILED(hr)) throw RaisedError(hr, "clsPath", "Cannot split the path [" + path + "]");
  DirectoryWithoutDrive = directory.text();
  FileNameWithoutExtension = name.text();
  Extension = extension.text();
  // "x:" is an ordinary name here, not a drive: it belongs to the part that follows it.
  const std::string letterAndColon = drive.text();
  if (letterAndColon.empty()) return;
  // "x:" with folders "/a/" gives "x:/a/"; with only the name "b" it gives "x:b".
  if (!DirectoryWithoutDrive.empty())
    DirectoryWithoutDrive.insert(0, letterAndColon);
  else
    FileNameWithoutExtension.insert(0, letterAndColon);
}
