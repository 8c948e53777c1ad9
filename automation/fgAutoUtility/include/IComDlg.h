/*
 * A client fills in properties such as owner, flags, title and filter, calls a show operation, and
 * reads the outcome back from properties of the same object. Cancelling is no error: the dialog
 * operations then return S_OK with VARIANT_FALSE, so a caller has to test both results. Values
 * stay in the object between calls. The file, folder, colour and font dialogs share one Flags, and
 * the colour and font dialogs share one Color, so what one call leaves behind goes into the next.
 */
#pragma once
// The common dialogs and the help engine as one property bag with show operations.
// A plain interface of class ComDlg: bound through its virtual table only. Window handles are
// those of the window layer; colours are 0x00BBGGRR.
#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

class IFont;

// {EE371964-1F73-4ECF-BA78-B4EF5D07AC9E}
inline const IID IID_IComDlg = {0xEE371964, 0x1F73, 0x4ECF, {0xBA, 0x78, 0xB4, 0xEF, 0x5D, 0x07, 0xAC, 0x9E}};
// {BD8BA908-B6AA-4E10-9AEB-524A9725F611}
inline const CLSID CLSID_ComDlg = {0xBD8BA908, 0xB6AA, 0x4E10, {0x9A, 0xEB, 0x52, 0x4A, 0x97, 0x25, 0xF6, 0x11}};

// The order of the methods is part of the contract: clients call through fixed slots of the
// virtual table, so inserting or reordering one would send already built clients to the wrong
// method.
class IComDlg : public IUnknown {
 public:
  virtual HRESULT ShowColor(VARIANT_BOOL* pRet) = 0;
  virtual HRESULT ShowOpen(VARIANT_BOOL* pRet) = 0;
  virtual HRESULT ShowSave(VARIANT_BOOL* pRet) = 0;
  virtual HRESULT ShowFont(VARIANT_BOOL* pRet) = 0;
  virtual HRESULT get_hWnd(int32_t* pVal) = 0;
  virtual HRESULT put_hWnd(int32_t newVal) = 0;
  virtual HRESULT get_Flags(int32_t* pVal) = 0;
  virtual HRESULT put_Flags(int32_t newVal) = 0;
  virtual HRESULT get_HelpFile(BSTR* pVal) = 0;
  virtual HRESULT put_HelpFile(BSTR newVal) = 0;
  virtual HRESULT get_Filename(BSTR* pVal) = 0;
  virtual HRESULT put_Filename(BSTR newVal) = 0;
  virtual HRESULT get_InitDir(BSTR* pVal) = 0;
  virtual HRESULT put_InitDir(BSTR newVal) = 0;
  virtual HRESULT get_FilterIndex(int32_t* pVal) = 0;
  virtual HRESULT put_FilterIndex(int32_t newVal) = 0;
  virtual HRESULT get_Title(BSTR* pVal) = 0;
  virtual HRESULT put_Title(BSTR newVal) = 0;
  virtual HRESULT get_DefaultExt(BSTR* pVal) = 0;
  virtual HRESULT put_DefaultExt(BSTR newVal) = 0;
  // The file and folder dialogs clear this before they open, so after a cancel it reads as empty,
  // not as the earlier choice.
  virtual HRESULT get_Path(BSTR* pVal) = 0;
  virtual HRESULT put_Path(BSTR newVal) = 0;
  virtual HRESULT get_Filter(BSTR* pVal) = 0;
  virtual HRESULT put_Filter(BSTR newVal) = 0;
  virtual HRESULT get_Color(int32_t* pVal) = 0;
  virtual HRESULT put_Color(int32_t newVal) = 0;
  virtual HRESULT BrowseForFolder(VARIANT_BOOL* pRet) = 0;
  // The pointer handed out carries its own reference, which the caller releases.
  virtual HRESULT get_Font(IFont** pVal) = 0;
  // Keeps a reference to the caller's object instead of a copy, so an accepted ShowFont writes
  // into that very font.
  virtual HRESULT putref_Font(IFont* newVal) = 0;
  virtual HRESULT get_MinFontSize(int16_t* pVal) = 0;
  virtual HRESULT put_MinFontSize(int16_t newVal) = 0;
  virtual HRESULT get_MaxFontSize(int16_t* pVal) = 0;
  virtual HRESULT put_MaxFontSize(int16_t newVal) = 0;
  virtual HRESULT ShowHelp(int32_t uCommand, int32_t dwData, BSTR sSecondaryWindow, VARIANT_BOOL* pRet) = 0;
  virtual HRESULT ShowHelpKeyword(BSTR sKeyword, VARIANT_BOOL* pRet) = 0;
  virtual HRESULT ShowPrinter(VARIANT_BOOL* pRet) = 0;
  virtual HRESULT get_DeviceName(BSTR* pVal) = 0;
  virtual HRESULT put_DeviceName(BSTR newVal) = 0;
  virtual HRESULT get_Copies(int16_t* pVal) = 0;
  virtual HRESULT put_Copies(int16_t newVal) = 0;
  virtual HRESULT get_ColorMode(int16_t* pVal) = 0;
  virtual HRESULT put_ColorMode(int16_t newVal) = 0;
  virtual HRESULT get_Orientation(int16_t* pVal) = 0;
  virtual HRESULT put_Orientation(int16_t newVal) = 0;
  virtual HRESULT get_PaperSize(int16_t* pVal) = 0;
  virtual HRESULT put_PaperSize(int16_t newVal) = 0;
  virtual HRESULT get_Duplex(int16_t* pVal) = 0;
  virtual HRESULT put_Duplex(int16_t newVal) = 0;
  virtual HRESULT get_Zoom(int16_t* pVal) = 0;
  virtual HRESULT put_Zoom(int16_t newVal) = 0;
  virtual HRESULT get_PaperBin(int16_t* pVal) = 0;
  virtual HRESULT put_PaperBin(int16_t newVal) = 0;
  virtual HRESULT get_PrintQuality(int16_t* pVal) = 0;
  virtual HRESULT put_PrintQuality(int16_t newVal) = 0;
};
