#pragma once
// A watch of one folder (and its sub-folders) that raises NotifyChange on its sinks.
// Dual interface IFolderWatcher of class FolderWatcher; its events go out on the dispatch-only
// interface IFolderWatcherEvents (NotifyChange, DISPID 1, no arguments).
#include <cstdint>

#include "platform/com/dispatch.h"

// {FC9D95F6-D33C-43F3-8A0C-12B31D119B71}
inline const IID IID_IFolderWatcher = {0xFC9D95F6, 0xD33C, 0x43F3, {0x8A, 0x0C, 0x12, 0xB3, 0x1D, 0x11, 0x9B, 0x71}};
// {FF7BB0B9-F6D4-4B71-9EB3-D9F915338F1F}
inline const IID DIID_IFolderWatcherEvents = {0xFF7BB0B9, 0xF6D4, 0x4B71, {0x9E, 0xB3, 0xD9, 0xF9, 0x15, 0x33, 0x8F, 0x1F}};
// {1A00680E-F793-44A2-A113-6D5A8EF2FD70}
inline const CLSID CLSID_FolderWatcher = {0x1A00680E, 0xF793, 0x44A2, {0xA1, 0x13, 0x6D, 0x5A, 0x8E, 0xF2, 0xFD, 0x70}};

class IFolderWatcher : public IDispatch {
 public:
  virtual HRESULT get_Enabled(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_Enabled(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_Path(BSTR* pVal) = 0;
  virtual HRESULT put_Path(BSTR newVal) = 0;
  virtual HRESULT get_WatchSubtree(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_WatchSubtree(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_NotifyFilter(int32_t* pVal) = 0;
  virtual HRESULT put_NotifyFilter(int32_t newVal) = 0;
  virtual HRESULT get_Interval(int32_t* pVal) = 0;
  virtual HRESULT put_Interval(int32_t newVal) = 0;
};
