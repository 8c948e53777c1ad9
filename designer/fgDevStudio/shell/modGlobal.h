#pragma once
// The designer's global objects, each made by its accessor on first use and kept for the rest of
// the run. Every other module reaches them only through these accessors. A failure to make one
// shows the error dialog and ends the program at once, except for gUtility and gRegistry, whose
// callers handle it (gUtility raises RaisedError and tries again on the next call), and gCF_FGW,
// whose failures reach the caller.
#include <cstdint>
#include <string>

class Application;
class clsCustomClipboard;
class clsRegistry;
class IComDlg;
class IFAUtility;
class IMainWindow;
class IMetaDataCache;

namespace modGlobal {

// The shared registry accessor.
clsRegistry& gRegistry();
// The utility server's object. The thread must have entered its apartment; raises RaisedError
// when the object cannot be made (then the next call tries again).
IFAUtility& gUtility();
// The one application object, bound to the main window named by SetMainWindow.
Application& gApplication();
// The common-dialog object; its help file is the program's help file of the moment it is made.
IComDlg& gComDlg();
// The designer's clipboard object.
clsCustomClipboard& gClipboard();
// The id of the clipboard format named by string 4500 "CF_FGW"; 0 while it is not registered,
// which registers it again on the next call.
int16_t gCF_FGW();
// The metadata cache object, made after the stored metadata options of data sources that no
// longer exist were removed.
IMetaDataCache& gCacheODBC();

// The main window gApplication binds. A main window names itself before its load handler first
// uses gApplication.
void SetMainWindow(IMainWindow* window);
IMainWindow* MainWindow();
// The program's help file.
const std::string& HelpFile();
void SetHelpFile(const std::string& path);

}  // namespace modGlobal
