#pragma once
// One text as an object: the element that a clsStringVector keeps in its object vector. Its one
// property, Value, is also its default value for late-bound readers.
#include <string>

#include "platform/com/dispatchtable.h"

// {82623D3E-7C8E-45BE-95E0-C560F6C9D33C}
inline const IID IID_IclsString = {0x82623D3E, 0x7C8E, 0x45BE, {0x95, 0xE0, 0xC5, 0x60, 0xF6, 0xC9, 0xD3, 0x3C}};

class IclsString : public IDispatch {
 public:
  virtual HRESULT get_Value(BSTR* value) = 0;
  virtual HRESULT put_Value(BSTR value) = 0;
};

class clsString final : public platform::StandaloneDispatch<IclsString, IID_IclsString> {
 public:
  // With one reference, the caller's.
  static clsString* Create(std::string value);

  std::string Value;

  HRESULT get_Value(BSTR* value) override;
  HRESULT put_Value(BSTR value) override;

 private:
  explicit clsString(std::string value);
};
