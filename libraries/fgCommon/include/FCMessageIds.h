/*
 * Compile-time message ids in the uint32_t type that UFCStringRes::getAppString takes, so a name
 * can be passed to that lookup directly.
 */
#pragma once

#include <cstdint>

// Numbers of application strings that callers name rather than write as plain numbers.
inline constexpr uint32_t IDS_FILE_OPEN_FAILED = 6;
inline constexpr uint32_t IDS_FILE_NOT_FOUND = 7;
// The values are keys into a string table loaded at run time, so renumbering one here without the
// table compiles but selects another text or none.
inline constexpr uint32_t IDS_MODEL_VERSION_UNSUPPORTED = 11;
inline constexpr uint32_t IDS_MODEL_HEADER_INVALID = 24;
inline constexpr uint32_t IDS_MODEL_READ_FAILED = 25;
inline constexpr uint32_t IDS_MODEL_WRITE_FAILED = 26;
inline constexpr uint32_t IDS_ODBC_CONNECT_FAILED = 31;
inline constexpr uint32_t IDS_METADATA_FETCH_FAILED = 35;
inline constexpr uint32_t IDS_DMS_CALL_FAILED = 69;
inline constexpr uint32_t IDS_DMS_SERVICES_FAILED = 70;
inline constexpr uint32_t IDS_DMS_DATABASE_UNDEFINED = 71;
inline constexpr uint32_t IDS_POOL_WAIT_EXPIRED = 94;
inline constexpr uint32_t IDS_QUERY_TIMED_OUT = 95;
inline constexpr uint32_t IDS_MAX_CONNECTIONS_REFUSED = 96;
inline constexpr uint32_t IDS_DMS_PREFIX = 3000;
// With no non-empty text for 3200 in the table, getAppString returns its fallback sentence ending
// in "[3200]."
inline constexpr uint32_t IDS_METADATA_OBJECT_FAILED = 3200;
