/*
 * Each operation maps classKey_ to a hive, then makes its platform calls with that hive and the
 * full sectionKey_ path, so the object holds settings rather than an open handle. Reading decodes
 * the stored bytes by their stored type and falls back to default_ when the key or value cannot be
 * had; writing encodes by valueType_. Failed writes and deletions end in raise, which throws. The
 * properties persist between calls, so a caller sets those an operation uses beforehand.
 */
#include "shell/clsRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>

#include "platform/registry.h"
#include "shell/RaisedError.h"

namespace {

using platform::Registry;

// An unlisted class key gives no hive, and the callers treat that differently: Value reads the
// default, KeyExists says false, the enumerations give nothing, and writing or deleting raises.
std::optional<Registry::Hive> hiveOf(int32_t classKey) {
  switch (classKey) {
    case HKEY_CURRENT_USER:
      return Registry::Hive::CurrentUser;
    case HKEY_LOCAL_MACHINE:
      return Registry::Hive::LocalMachine;
    case HKEY_CLASSES_ROOT:
      return Registry::Hive::ClassesRoot;
    default:
      return std::nullopt;
  }
}

// The program's file name without its extension.
std::string programName() {
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  // If the link cannot be read, the name is empty and the error source becomes ".cRegistry".
  return failed ? std::string() : program.stem().string();
}

std::string asText(const RegistryValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<int32_t>(&value)) return std::to_string(*number);
  const auto& bytes = std::get<std::vector<uint8_t>>(value);
  return std::string(bytes.begin(), bytes.end());
}

// A "%" with another "%" at least two places further on: the text holds a reference.
bool holdsReference(const std::string& text) {
  // Resuming two places on keeps a bare "%%" from counting: in "%A%" the search from 2 finds the
  // closing sign, in "100%%" the search from 5 finds nothing.
  const size_t first = text.find('%');
  return first != std::string::npos && text.find('%', first + 2) != std::string::npos;
}

// Needs at least four bytes, which Value checks first. Each byte is widened before its shift, so a
// high last byte does not run into the sign of an int.
uint32_t littleEndian(const std::vector<uint8_t>& data) {
  return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
         static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

}  // namespace

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
uint32_t clsRegistry::SwapLongBytes(uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

// References to unknown variables stay as they are written.
std::string clsRegistry::ExpandEnvironmentText(const std::string& text) {
  // With HOME set to "/u" and NOPE unset, "%NOPE%HOME%" first copies "%NOPE" and goes on from the
  // second "%", which then opens "%HOME%"; the result is "%NOPE/u". Substituted text goes straight
  // to the output and is not scanned again.
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('%', at);
    if (open == std::string::npos) break;
    const size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    out.append(text, at, open - at);
    const std::string name = text.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value != nullptr) {
      out += value;
      at = close + 1;
    } else {
      // The closing "%" may open the next reference.
      out.append(text, open, close - open);
      at = close;
    }
  }
  out.append(text, at, std::string::npos);
  return out;
}

// Out of line: inlined, the variant's assignment trips a false warning of the compiler.
void clsRegistry::Default(const RegistryValue& fallback) { default_ = fallback; }

void clsRegistry::raise(int32_t number, const std::string& description) const {
  throw RaisedError(number, programName() + ".cRegistry", description);
}

RegistryValue clsRegistry::Value() const {
  const auto hive = hiveOf(classKey_);
  if (!hive || Registry::keyExists(*hive, sectionKey_) != Registry::Success) return default_;
  Registry::Value stored;
  if (Registry::queryValue(*hive, sectionKey_, valueKey_, stored) != Registry::Success) return default_;
  // The stored type decides how the data is read; valueType_ matters for writing alone.
  switch (stored.type) {
    case Registry::REG_SZ:
    case Registry::REG_MULTI_SZ:
      return std::string(stored.data.begin(), stored.data.end());
    case Registry::REG_EXPAND_SZ:
      return ExpandEnvironmentText(std::string(stored.data.begin(), stored.data.end()));
    case Registry::REG_DWORD:
      // A DWORD that is not four bytes long leaves the switch and is returned as raw bytes.
      if (stored.data.size() != 4) break;
      return static_cast<int32_t>(littleEndian(stored.data));
    case Registry::REG_DWORD_BIG_ENDIAN:
      if (stored.data.size() != 4) break;
      // Stored bytes 00 00 01 00 load as 0x00010000 and swap to 0x00000100, which is 256.
      return static_cast<int32_t>(SwapLongBytes(littleEndian(stored.data)));
    default:
      break;
  }
  return stored.data;
}

void clsRegistry::Value(const RegistryValue& value) {
  const std::string failure = "Failed to set registry value Key: '" + std::to_string(classKey_) + "',Section: '" +
                              sectionKey_ + "',Key: '" + valueKey_ + "' to value: '" + asText(value) + "'";
  const auto hive = hiveOf(classKey_);
  // Since raise does not return, *hive below is reached only with a hive present.
  if (!hive || Registry::createKey(*hive, sectionKey_) != Registry::Success) raise(kErrorKey, failure);
  int32_t status = Registry::Success;
  switch (valueType_) {
    case REG_SZ:
    // The text, not the requested type, picks the stored type: "%TEMP%" is stored as expandable
    // even under REG_SZ, and "plain" as REG_SZ even under REG_EXPAND_SZ.
    case REG_EXPAND_SZ: {
      const std::string text = asText(value);
      status = Registry::setString(*hive, sectionKey_, valueKey_, text,
                                   holdsReference(text) ? Registry::REG_EXPAND_SZ : Registry::REG_SZ);
      break;
    }
    case REG_MULTI_SZ: {
      // The text as it reads back: each string followed by one NUL.
      const std::string text = asText(value);
      std::vector<std::string> strings;
      size_t begin = 0;
      while (begin < text.size()) {
        // Without a further NUL, find gives npos and min turns it into the text's size, so a last
        // string lacking its NUL is still taken.
        const size_t end = std::min(text.find('\0', begin), text.size());
        strings.push_back(text.substr(begin, end - begin));
        begin = end + 1;
      }
      status = Registry::setMultiString(*hive, sectionKey_, valueKey_, strings);
      break;
    }
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
      if (const auto* number = std::get_if<int32_t>(&value))
        status = Registry::setDword(*hive, sectionKey_, valueKey_, static_cast<uint32_t>(*number));
      break;
    default:
      status = Registry::InvalidParameter;
      break;
  }
  if (status != Registry::Success) raise(kErrorSetValue, failure);
}

bool clsRegistry::KeyExists() const {
  const auto hive = hiveOf(classKey_);
  return hive && Registry::keyExists(*hive, sectionKey_) == Registry::Success;
}

bool clsRegistry::DeleteKey() {
  const std::string failure =
      "Failed to delete registry Key: '" + std::to_string(classKey_) + "',Section: '" + sectionKey_;
  const auto hive = hiveOf(classKey_);
  // An empty path would name the hive itself, so it is refused before any platform call.
  if (!hive || sectionKey_.empty()) raise(kErrorKey, failure);
  // One key only: a key with sub-keys is refused, as the platform's own deletion does.
  std::vector<std::string> below;
  if (Registry::subKeys(*hive, sectionKey_, below) != Registry::Success || !below.empty()) raise(kErrorKey, failure);
  if (Registry::deleteKey(*hive, sectionKey_) != Registry::Success) raise(kErrorKey, failure);
  return true;
}

bool clsRegistry::EnumerateValues(std::vector<std::string>& names, int32_t& count) const {
  names.clear();
  count = 0;
  const auto hive = hiveOf(classKey_);
  if (!hive || Registry::keyExists(*hive, sectionKey_) != Registry::Success) return true;
  std::string name;
  Registry::Value ignored;
  // The first status other than Success ends the walk, whether it means the end of the list or an
  // error.
  for (uint32_t index = 0; Registry::enumValue(*hive, sectionKey_, index, name, ignored) == Registry::Success; ++index)
    names.push_back(name);
  count = static_cast<int32_t>(names.size());
  return true;
}

bool clsRegistry::EnumerateSections(std::vector<std::string>& names, int32_t& count) const {
  names.clear();
  count = 0;
  const auto hive = hiveOf(classKey_);
  if (!hive || Registry::keyExists(*hive, sectionKey_) != Registry::Success) return true;
  try {
    std::string name;
    for (uint32_t index = 0; Registry::enumKey(*hive, sectionKey_, index, name) == Registry::Success; ++index)
      names.push_back(name.substr(0, name.find('\0')));
  } catch (const std::exception& failure) {
    // A list broken off by an exception is dropped before raising, and count is still 0, so the
    // caller sees no partial result.
    names.clear();
    raise(kErrorEnumerate, failure.what());
  }
  count = static_cast<int32_t>(names.size());
  return true;
}
