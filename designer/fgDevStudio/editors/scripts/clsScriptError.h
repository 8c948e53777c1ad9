#pragma once
// One script error that the report server logged: where it is (block and line, both 1-based),
// its message number and the piece of script it concerns. The record checks nothing.
#include <cstdint>
#include <string>

class clsScriptError {
 public:
  int16_t ScriptBlock() const { return block_; }
  void ScriptBlock(int16_t iBlock) { block_ = iBlock; }
  int16_t ScriptLine() const { return line_; }
  void ScriptLine(int16_t iLine) { line_ = iLine; }
  int16_t ErrorCode() const { return code_; }
  void ErrorCode(int16_t iCode) { code_ = iCode; }
  const std::string& Context() const { return context_; }
  void Context(const std::string& sNewContext) { context_ = sNewContext; }

  // The application string of ErrorCode, read from the utility server at every call; empty for
  // -1. Raises when the server cannot be reached.
  std::string ErrorText() const;

 private:
  int16_t block_ = -1;
  int16_t line_ = -1;
  int16_t code_ = -1;
  std::string context_;
};
