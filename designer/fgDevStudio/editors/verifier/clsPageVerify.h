#pragma once
// The reachability record of one page during one verification.
#include <string>

class clsPageVerify {
 public:
  std::string PageName;
  bool ReachedFromEntry = false;
  bool CanReachExit = false;
};
