/*
 * Declares the automation interface through which a client drives a whole model: its page names,
 * its Load and Store calls and the objects that lead to pages, links, scripts and dynamos. Every
 * call reports through its HRESULT and hands any result back through its pointer argument. The
 * order of the virtual methods is the vtable layout that compiled clients call by position, so
 * inserting or reordering one breaks them.
 */
#pragma once
// The model object: one application model with its Modified flag.
// Dual interface IFAModel of class FAModel, which clients create.
#include <cstdint>

#include "platform/com/dispatch.h"

class IFADynamoMgr;
class IFALinkCollection;
class IFAPageCollection;
class IFAScriptMgr;

// {443FAB00-7358-4D6F-AEF6-135231D71777}
inline const IID IID_IFAModel = {0x443FAB00, 0x7358, 0x4D6F, {0xAE, 0xF6, 0x13, 0x52, 0x31, 0xD7, 0x17, 0x77}};
// {1977CF26-1C24-447D-81C8-FC9600CA2CFF}
inline const CLSID CLSID_FAModel = {0x1977CF26, 0x1C24, 0x447D, {0x81, 0xC8, 0xFC, 0x96, 0x00, 0xCA, 0x2C, 0xFF}};

class IFAModel : public IDispatch {
 public:
  virtual HRESULT get_EntryPage(BSTR* pVal) = 0;
  virtual HRESULT put_EntryPage(BSTR newVal) = 0;
  virtual HRESULT get_Pages(IFAPageCollection** pVal) = 0;
  virtual HRESULT get_ExitPage(BSTR* pVal) = 0;
  virtual HRESULT put_ExitPage(BSTR newVal) = 0;
  virtual HRESULT get_Links(IFALinkCollection** pVal) = 0;
  virtual HRESULT GetPagesFrom(BSTR PageName, VARIANT* pNames) = 0;
  virtual HRESULT RenamePage(BSTR PageName, BSTR NewName) = 0;
  virtual HRESULT Load(BSTR FileName) = 0;
  virtual HRESULT Store(BSTR FileName) = 0;
  virtual HRESULT get_ErrorPage(BSTR* pVal) = 0;
  virtual HRESULT put_ErrorPage(BSTR newVal) = 0;
  virtual HRESULT get_Deployable(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_Deployable(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_ScriptMgr(IFAScriptMgr** pVal) = 0;
  virtual HRESULT get_ReportToRun(BSTR* pVal) = 0;
  virtual HRESULT put_ReportToRun(BSTR newVal) = 0;
  // Has no put counterpart: the flag is raised by the objects that change the model, and clients
  // can only read it here.
  virtual HRESULT get_Modified(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT get_DynamoMgr(IFADynamoMgr** pVal) = 0;
  virtual HRESULT get_Description(BSTR* pVal) = 0;
  virtual HRESULT put_Description(BSTR newVal) = 0;
  virtual HRESULT RemoveLinksFrom(BSTR PageName) = 0;
};
