#pragma once
// The designer's global objects, each made by its accessor on first use and kept for the rest of
// the run. Every other module reaches them only through these accessors.
#include <cstdint>

class clsCustomClipboard;
class clsRegistry;
class IComDlg;
class IFAUtility;

namespace modGlobal {

// The shared registry accessor.
clsRegistry& gRegistry();
// The utility server's object. The thread must have entered its apartment; raises RaisedError
// when the object cannot be made (then the next call tries again).
IFAUtility& gUtility();
// The shared clipboard accessor.
clsCustomClipboard& gClipboard();
// The id of the designer's clipboard format (string 4500); registered on first use, and again
// on the next use while registration gives 0.
int16_t gCF_FGW();
// The common-dialog and help object, its help file the designer's (string 7 beside the program);
// made and kept as gUtility is.
IComDlg& gComDlg();

}  // namespace modGlobal
