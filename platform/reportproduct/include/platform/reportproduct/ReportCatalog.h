#pragma once
// A catalog file of the report product stand-in: UTF-8 text, one "key=value" per line, "#"
// comments as in report files.
//
//   datasource=Sales              the ODBC data source name
//   userclass=Managers            optional: the user class that must sign on
//   password=sha256:<salt>:<hash> with userclass: the salted SHA-256 of its password in hex
//                                 (fgwreportproduct -hash-password writes this line)
//
// Passwords are never stored in clear: a password line of another form is refused.
#include <string>

namespace platform {

class ReportCatalog {
 public:
  static bool read(const std::string& path, ReportCatalog& out, std::string& error);
  static bool parse(const std::string& text, ReportCatalog& out, std::string& error);

  // "sha256:" + salt + ":" + hex digest of salt bytes followed by the password.
  static std::string hashPassword(const std::string& password, const std::string& saltHex);
  // A line for a catalog with a fresh random salt.
  static std::string newPasswordLine(const std::string& password);

  bool wantsSignOn() const { return !userClass.empty(); }
  // True when the catalog wants no sign-on, or the user class matches (without regard to ASCII
  // case) and the password hashes to the stored value.
  bool signOnAccepted(const std::string& givenUserClass, const std::string& givenPassword) const;

  std::string dataSource;
  std::string userClass;
  std::string passwordHash;
};

}  // namespace platform
