#include "shell/modDebug.h"

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/com/com.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/window.h"

namespace modDebug {

namespace {

std::mutex sinkLock;
TraceSink& sink() {
  static TraceSink current;
  return current;
}

bool arrayHasBounds(SAFEARRAY* array) {
  int32_t upper = 0;
  return array != nullptr && SafeArrayGetDim(array) > 0 && SUCCEEDED(SafeArrayGetUBound(array, 1, &upper));
}

bool valuePasses(const VARIANT& value) {
  if (value.vt & VT_ARRAY) return arrayHasBounds(value.parray);
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR: return false;
    case VT_BOOL: return value.boolVal != VARIANT_FALSE;
    case VT_BSTR: return SysStringLen(value.bstrVal) > 0;
    case VT_DISPATCH: return value.pdispVal != nullptr;
    case VT_UNKNOWN: return value.punkVal != nullptr;
    case VT_UI1: return value.bVal != 0;
    case VT_I2: return value.iVal != 0;
    case VT_I4: return value.lVal != 0;
    case VT_R4: return value.fltVal != 0.0f;
    case VT_R8: return value.dblVal != 0.0;
    case VT_CY: return value.cyVal.int64 != 0;
    default: {
      // Dates and the other numbers: compared as a double.
      VARIANT number;
      VariantInit(&number);
      if (FAILED(VariantChangeType(&number, &value, 0, VT_R8))) return false;
      return number.dblVal != 0.0;
    }
  }
}

}  // namespace

void SetTraceSink(TraceSink replacement) {
  std::lock_guard<std::mutex> hold(sinkLock);
  sink() = std::move(replacement);
}

std::string ProgramName() {
  return std::filesystem::path(platform::moduleFileName(reinterpret_cast<const void*>(&ProgramName))).stem().string();
}

std::string TraceLine(const std::string& name, const std::string& text) {
  std::string line = name;
  if (line.size() < 12) line.resize(12, ' ');
  return line + "-->  " + text + "\r\n";
}

void DebugTrace(const std::string& text) {
  static const std::string name = ProgramName();
  const std::string line = TraceLine(name, text);
  std::lock_guard<std::mutex> hold(sinkLock);
  if (sink()) {
    sink()(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void DebugStart(const std::string& name) {
  const std::string dashes(53, '-');
  DebugTrace(dashes);
  DebugTrace(" " + (name.empty() ? ProgramName() : name) + " Debug Mode Started");
  DebugTrace(dashes);
}

bool DebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10)) != 0;
  }
  return false;
}

void AssertFailed() {
  DebugTrace("Debug Assert Failed");
  if (DebuggerAttached()) {
    raise(SIGTRAP);
    return;
  }
  namespace mb = platform::msgbox;
  mb::messageBox({0, "Press Yes to debug the application.\r\nPress No to continue running the application",
                  "Debug Assert Failed", mb::MB_ICONERROR | mb::MB_YESNO});
}

bool AssertPasses(const VARIANT& value) {
  if (!(value.vt & VT_BYREF)) return valuePasses(value);
  VARIANT direct;
  VariantInit(&direct);
  if (FAILED(VariantCopyInd(&direct, &value))) return false;
  const bool passes = valuePasses(direct);
  VariantClear(&direct);
  return passes;
}

}  // namespace modDebug
