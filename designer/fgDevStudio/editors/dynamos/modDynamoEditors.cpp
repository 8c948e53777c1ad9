/*
 * Installs the callbacks through which the dynamo windows open one another and release the tool
 * bar button. The callbacks look up the application, the cache and the main window when they run,
 * so Connect itself needs none of them to exist yet.
 */
#include "editors/dynamos/modDynamoEditors.h"

#include "editors/IEditorsApplication.h"
#include "editors/dynamos/frmDynamoManager.h"
#include "editors/dynamos/frmDynamoSQL.h"
#include "editors/dynamos/frmDynamoSource.h"
#include "editors/dynamos/frmDynamoWizard.h"
#include "shell/IMainWindow.h"
#include "shell/modGlobal.h"

namespace modDynamoEditors {

void Connect() {
  // The metadata cache is made when a dialog first needs it, not when the editors are installed.
  frmDynamoManager::SetWizardDisplay([](QWidget* owner, std::string& newName) -> int32_t {
    IEditorsApplication* application = EditorsApplication();
    // Without an application object the answer is 2, the same as a cancel, and the cache is not
    // touched.
    if (application == nullptr) return 2;
    return frmDynamoWizard::Display(owner, *application, modGlobal::gCacheODBC(), newName);
  });
  frmDynamoManager::SetSourceDisplay([](QWidget* owner, std::string& dsn, std::string& userId, std::string& password,
                                        std::string& connect, std::string& sql) -> int32_t {
    IEditorsApplication* application = EditorsApplication();
    if (application == nullptr) return 2;
    return frmDynamoSource::Display(owner, *application, modGlobal::gCacheODBC(), dsn, userId, password, connect, sql);
  });
  frmDynamoManager::SetToolbarRelease([] {
    // With no main window there is no button to release, and the call does nothing.
    if (IMainWindow* window = modGlobal::MainWindow()) window->tlbMain_ButtonValue(kDynamoManagerButton, 0);
  });
  frmDynamoSource::SetSqlEditor([](QWidget& parent, const std::string& dsn, const std::string& userId,
                                   const std::string& password, const std::string& connect, std::string& sql) {
    // The SQL editor's Display takes no cache argument, so the cache is handed over before each
    // opening.
    frmDynamoSQL::SetMetadataCache(&modGlobal::gCacheODBC());
    return frmDynamoSQL::Display(&parent, dsn, userId, password, connect, sql);
  });
}

}  // namespace modDynamoEditors
