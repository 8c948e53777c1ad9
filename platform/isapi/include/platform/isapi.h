#pragma once
// The extension interface between the web server (host) and an extension library loaded into it:
// one control block per request with the callbacks through which the extension reads the request
// and writes its reply, the version record filled at load, and the three entry points an
// extension exports by name. Host and extension are built with the same compiler; the layout of
// these structures is the contract between them.
#include <cstdint>

namespace platform::isapi {

// The host's handle of one request; opaque to the extension.
using ConnectionHandle = void*;

// Results of HttpExtensionProc.
constexpr uint32_t HSE_STATUS_SUCCESS = 1;
constexpr uint32_t HSE_STATUS_SUCCESS_AND_KEEP_CONN = 2;
constexpr uint32_t HSE_STATUS_PENDING = 3;
constexpr uint32_t HSE_STATUS_ERROR = 4;

// Flags of TerminateExtension.
constexpr uint32_t HSE_TERM_ADVISORY_UNLOAD = 1;
constexpr uint32_t HSE_TERM_MUST_UNLOAD = 2;

// Requests of ServerSupportFunction.
constexpr uint32_t HSE_REQ_SEND_RESPONSE_HEADER = 3;

// Version the extension reports: major in the high 16 bits.
constexpr uint32_t HSE_VERSION_2_0 = 0x20000;
constexpr uint32_t HSE_MAX_EXT_DLL_NAME_LEN = 256;

// Status codes the callbacks return.
constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr uint32_t ERROR_NO_DATA = 232;           // the connection is gone
constexpr uint32_t ERROR_INVALID_INDEX = 1413;    // no such server variable

struct ExtensionVersion {
  uint32_t version = 0;
  char description[HSE_MAX_EXT_DLL_NAME_LEN] = {};
};

// Copies the variable's text with its terminating NUL into buffer. size is the buffer's size on
// entry and the bytes needed (terminator included) on return; a null buffer or a size too small
// gives ERROR_INSUFFICIENT_BUFFER with the size needed.
using GetServerVariableFn = uint32_t (*)(ConnectionHandle connection, const char* name, char* buffer,
                                         uint32_t* size);
// Sends *size bytes of the reply body; on return *size holds the bytes taken.
using WriteClientFn = uint32_t (*)(ConnectionHandle connection, const void* data, uint32_t* size);
// Reads up to *size further bytes of the request body; on return *size holds the bytes read
// (0 when the body is exhausted).
using ReadClientFn = uint32_t (*)(ConnectionHandle connection, void* buffer, uint32_t* size);
// HSE_REQ_SEND_RESPONSE_HEADER: statusText ("302 Found"; null for "200 OK") and headerData, a
// block of header lines ended by an empty line.
using ServerSupportFunctionFn = uint32_t (*)(ConnectionHandle connection, uint32_t request, const char* statusText,
                                             const char* headerData);

struct ExtensionControlBlock {
  ConnectionHandle connection = nullptr;
  const char* method = "";        // "GET", "POST", ... as sent
  const char* queryString = "";   // after the "?", undecoded; "" when none
  const char* pathInfo = "";
  const char* contentType = "";
  uint32_t totalBytes = 0;        // the body's length
  uint32_t availableBytes = 0;    // bytes of the body already in availableData
  const uint8_t* availableData = nullptr;
  GetServerVariableFn getServerVariable = nullptr;
  WriteClientFn writeClient = nullptr;
  ReadClientFn readClient = nullptr;
  ServerSupportFunctionFn serverSupportFunction = nullptr;
};

// The entry points an extension exports, by these names.
using GetExtensionVersionFn = bool (*)(ExtensionVersion* version);
using HttpExtensionProcFn = uint32_t (*)(ExtensionControlBlock* ecb);
using TerminateExtensionFn = bool (*)(uint32_t flags);
constexpr const char* kGetExtensionVersion = "GetExtensionVersion";
constexpr const char* kHttpExtensionProc = "HttpExtensionProc";
constexpr const char* kTerminateExtension = "TerminateExtension";

}  // namespace platform::isapi
