#pragma once
// The maker's services library, as far as its database layer needs it: process initialisation
// and termination, and the folder of the maker's machine-wide ini files.
#include <cstdint>
#include <string>

namespace platform::kessvc {

// Keys of the item list that servicesProcessInitialize takes; key 0 ends the list.
enum ItemKey : int32_t {
  itemEnd = 0,
  itemProduct = 1,         // product name
  itemLogName = 2,         // name of the services log
  itemProgramsFolder = 4,  // folder of the installed programs
  itemIniFile = 9,         // path of the services ini file
};

struct Item {
  int32_t key;
  const char* value;
};

// Results of servicesProcessInitialize.
enum Result : int32_t {
  ok = 0,
  badItemList = 1,       // null list, a null value, or product or ini file missing
  alreadyStarted = 2,    // started again with other items
};

// Starts the services layer for this process. Starting again with the same product and ini file
// counts one more start; each start needs its servicesProcessTerminate.
int32_t servicesProcessInitialize(const Item* items);
// Ends one start; flags must be 0. Returns 0, or 1 when the layer was not started.
int32_t servicesProcessTerminate(int32_t flags);
bool servicesStarted();
// The value of an item given to the running start; empty when not started or not given.
std::string serviceItem(ItemKey key);

// The folder that plays the Windows folder, where the maker's ini file lives, without a trailing
// "/": $FIELDGATE_WINDOWS_DIR, else the sibling folder "windows" of this library's folder.
std::string windowsFolder();

// Tests: the next servicesProcessInitialize fails with code (nonzero) without starting.
void injectInitializeFailure(int32_t code);

}  // namespace platform::kessvc
