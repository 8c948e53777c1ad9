#pragma once

#include <string>

// ODBC connection strings whose values stay values, whatever they hold.
class UFCConnectString {
 public:
  // "dsn=..;uid=..;pwd=.." with ";" and the caller's own attributes appended when there are any.
  // Each value is quoted by quoteConnectValue.
  static std::string buildConnectString(const std::string& dsn, const std::string& userId,
                                        const std::string& password, const std::string& connectString);

  // A value holding ';', '{', '}' or '=' in braces with every '}' doubled, so that it stays one
  // value whatever it holds; any other value unchanged, since drivers take braces around a plain
  // value literally.
  static std::string quoteConnectValue(const std::string& value);
};
