/*
 * Names the numbers of the application strings at compile time, so that reporting code passes a
 * constant as the message id and the text's arguments after it. The numbers have gaps, so none can
 * be derived from its neighbour.
 */
#pragma once

#include <cstdint>

// Numbered application strings that the page generation reports.
inline constexpr uint32_t FS_MSG_TAG_UNKNOWN = 12;
inline constexpr uint32_t FS_MSG_TAG_ARGUMENT_COUNT = 13;
inline constexpr uint32_t FS_MSG_TAG_ARGUMENT_FORM = 14;
inline constexpr uint32_t FS_MSG_TEXT_TAG_UNPARSABLE = 27;
inline constexpr uint32_t FS_MSG_TEXT_RUNDYNAMO = 28;
inline constexpr uint32_t FS_MSG_DYNAMO_UNKNOWN = 29;
inline constexpr uint32_t FS_MSG_COLUMN_MISSING = 30;
inline constexpr uint32_t FS_MSG_NUMBER_FORMAT_BAD = 33;
inline constexpr uint32_t FS_MSG_NUMBER_FORMAT_FAILED = 34;
inline constexpr uint32_t FS_MSG_BOOL_ARGUMENT_FORM = 64;
inline constexpr uint32_t FS_MSG_DYNAMO_FAILED = 65;
inline constexpr uint32_t FS_MSG_SQL_FAILED = 66;
inline constexpr uint32_t FS_MSG_NO_CURRENT_ROW = 68;
inline constexpr uint32_t FS_MSG_SQL_VALUE_NOT_NUMBER = 82;
inline constexpr uint32_t FS_MSG_FINAL_ACTION_REFUSED = 90;
inline constexpr uint32_t FS_MSG_TOO_MANY_PARAMETERS = 91;
inline constexpr uint32_t FS_MSG_QUERY_TIMED_OUT = 95;
// UFSServer_SetMaxODBCConnectionsPerDSN reports this with two arguments in this order: the refused
// count as text, then the maximum still in force as an int.
inline constexpr uint32_t FS_MSG_MAX_CONNECTIONS_REFUSED = 96;
inline constexpr uint32_t FS_MSG_ECHOED_STATE_TOO_LARGE = 97;
inline constexpr uint32_t FS_MSG_REQUEST_BODY_SETTING_MOVED = 99;
inline constexpr uint32_t FS_MSG_PAGE_TAG_WARNING = 512;
inline constexpr uint32_t FS_MSG_PAGE_COMMENT_WARNING = 513;
