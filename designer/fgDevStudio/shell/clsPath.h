#pragma once
// A path cut into its drive, folders, base name and extension, each settable on its own. Paths
// here have no drive: Drive stays empty unless a caller sets it.
#include <string>

class clsPath {
 public:
  std::string Drive;
  std::string DirectoryWithoutDrive;  // with its leading and final "/" where the path has them
  std::string FileNameWithoutExtension;
  std::string Extension;  // from the last dot of the last component, dot included

  // The four fields joined.
  std::string Value() const { return Drive + DirectoryWithoutDrive + FileNameWithoutExtension + Extension; }
  // Empties the fields and cuts the path into them (through the utility server).
  void Value(const std::string& path);
  std::string Directory() const { return Drive + DirectoryWithoutDrive; }
  std::string FileName() const { return FileNameWithoutExtension + Extension; }
  std::string FilePathWithoutExtension() const { return Drive + DirectoryWithoutDrive + FileNameWithoutExtension; }
};
