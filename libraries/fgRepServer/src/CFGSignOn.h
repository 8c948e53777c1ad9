#pragma once

#include <string>

// The sign-on values one report request carries; empty when the request has none. They serve
// that request only.
struct CFGSignOn {
  std::string userClass;
  std::string userClassPassword;
  std::string databaseUserId;
  std::string databasePassword;
};
