#pragma once

#include <string>

namespace fgodbc {

// "dsn=..;uid=..;pwd=.." with ";" and the caller's own attributes appended when there are any.
// A value holding ';', '{', '}' or '=' is put in braces with every '}' doubled, so that it
// stays one value whatever it holds.
std::string buildConnectString(const std::string& dsn, const std::string& userId,
                               const std::string& password, const std::string& connectString);

}  // namespace fgodbc
