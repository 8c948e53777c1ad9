#pragma once
// What the shell calls of the designer editors: the application verifier, the verification
// results window, the page properties dialog and the two tool windows. The editors install
// their implementation at start-up; until they do, each call says in the error dialog that the
// editor is missing and answers as a failure or a cancel, never as a success.
#include <cstdint>
#include <memory>
#include <string>

class IFAModel;
class QWidget;

// The application verifier (clsModelVerifier); a new one for each verification.
class IModelVerifier {
 public:
  virtual ~IModelVerifier() = default;
  // When true, warnings are not reported.
  virtual void IgnoreWarnings(bool ignore) = 0;
  // Runs every rule on the model and sets its deployable flag; true when nothing was reported.
  virtual bool Verify(IFAModel* model, const std::string& modelFolder) = 0;
};

class IDesignerEditors {
 public:
  virtual ~IDesignerEditors() = default;

  virtual std::unique_ptr<IModelVerifier> NewModelVerifier() = 0;

  // frmAppVerify::Display: with saving true modal, its buttons strings 4000 "Save" and 4001
  // "Cancel": 1 for "Save", 2 for "Cancel", Esc, the close box or a failure; with saving false
  // modeless beside the parent, returning at once.
  virtual int32_t AppVerifyDisplay(QWidget* parent, IModelVerifier& verifier, bool saving) = 0;
  virtual bool AppVerifyIsLoaded() const = 0;

  // frmPageProperties::Display: the properties of the named page, modal over the parent, which
  // is repainted when the dialog closes.
  virtual int16_t PagePropertiesDisplay(QWidget* parent, const std::string& pageName) = 0;

  // frmDynamoManager::Display and frmScriptManager::Display: the tool window modeless, filled
  // from the current model (again when it is open already). Unload closes it.
  virtual void DynamoManagerDisplay(QWidget* parent) = 0;
  virtual bool DynamoManagerIsLoaded() const = 0;
  virtual void DynamoManagerUnload() = 0;
  virtual void ScriptManagerDisplay(QWidget* parent) = 0;
  virtual bool ScriptManagerIsLoaded() const = 0;
  virtual void ScriptManagerUnload() = 0;
};

// A designer without its editors: every call says in the error dialog that the editor is missing
// and answers as a failure or a cancel. The editors derive from it until each is built.
class MissingDesignerEditors : public IDesignerEditors {
 public:
  std::unique_ptr<IModelVerifier> NewModelVerifier() override;
  int32_t AppVerifyDisplay(QWidget* parent, IModelVerifier& verifier, bool saving) override;
  bool AppVerifyIsLoaded() const override { return false; }
  int16_t PagePropertiesDisplay(QWidget* parent, const std::string& pageName) override;
  void DynamoManagerDisplay(QWidget* parent) override;
  bool DynamoManagerIsLoaded() const override { return false; }
  void DynamoManagerUnload() override {}
  void ScriptManagerDisplay(QWidget* parent) override;
  bool ScriptManagerIsLoaded() const override { return false; }
  void ScriptManagerUnload() override {}
};

// The editors in use; the stand-in of a designer without them until SetDesignerEditors.
IDesignerEditors& DesignerEditors();
// Installs the editors; null puts the stand-in back.
void SetDesignerEditors(std::unique_ptr<IDesignerEditors> editors);
