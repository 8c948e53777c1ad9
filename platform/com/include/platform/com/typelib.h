#pragma once
// A server's type library as a static description: its identity and the member tables of its
// interfaces (dispatchtable.h), with the enumerations it declares. Nothing is loaded from a file;
// registration only writes the library's keys, so that clients that look the library up find it.
//
// Registry layout (HKEY_CLASSES_ROOT):
//   TypeLib\{libid}\<major>.<minor>            default: the help string (the name when there is none)
//   TypeLib\{libid}\<major>.<minor>\FLAGS      default: the library flags as hex digits
//   TypeLib\{libid}\<major>.<minor>\HELPDIR    default: the help folder
//   TypeLib\{libid}\<major>.<minor>\<lcid>\win32   default: the server file
//   Interface\{iid}                            default: the interface name
//   Interface\{iid}\ProxyStubClsid32           default: the automation marshaler's class
//   Interface\{iid}\TypeLib                    default: {libid}, value "Version": <major>.<minor>
#include <cstdint>
#include <span>
#include <string>

#include "platform/com/dispatchtable.h"

namespace platform {

constexpr uint32_t TYPEFLAG_FHIDDEN = 0x10;
constexpr uint32_t TYPEFLAG_FDUAL = 0x40;
constexpr uint32_t TYPEFLAG_FNONEXTENSIBLE = 0x80;
constexpr uint32_t TYPEFLAG_FOLEAUTOMATION = 0x100;
// What a dual automation interface carries.
constexpr uint32_t kDualInterfaceFlags = TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION;

struct TypeLibInterface {
  const DispInterface* table;
  uint32_t flags;  // TYPEFLAG_*
};

struct TypeLibEnumValue {
  const char* name;
  int32_t value;
};

struct TypeLibEnum {
  const char* name;
  const GUID* guid;
  const char* helpString;
  std::span<const TypeLibEnumValue> values;
};

struct TypeLibrary {
  const char* name;
  const GUID* libid;
  uint16_t majorVersion;
  uint16_t minorVersion;
  LCID lcid;
  const char* helpString;
  std::span<const TypeLibInterface> interfaces;
  std::span<const TypeLibEnum> enums;
};

// The interface of the library with that identifier, null when it has none.
const TypeLibInterface* findTypeLibInterface(const TypeLibrary& library, const IID& iid);

// Writes the keys above afresh (the version key and each interface key are replaced whole); the
// help folder is the folder of modulePath. Returns the first registry failure as an HRESULT.
HRESULT registerTypeLibrary(const TypeLibrary& library, const std::string& modulePath);
// Removes the version key and each interface key; the library key goes too once no version is
// left under it. Keys that are not there are no failure.
HRESULT unregisterTypeLibrary(const TypeLibrary& library);

}  // namespace platform
