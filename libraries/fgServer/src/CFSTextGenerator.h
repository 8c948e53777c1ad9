#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CFSTagOutput.h"

class CFSRequest;
class IFSRowBuffer;

// Expands the run-time tags of a model text: a report script block or one of a dynamo's texts.
// It handles the data tags, which read the current row of a running dynamo, and hands every other
// tag to the request's page tags. A tag that does not parse is an error here.
class CFSTextGenerator {
 public:
  explicit CFSTextGenerator(CFSRequest& request) : request_(&request) {}

  // A dynamo text: HTML, or its SQL statement when sqlMode is set. False when a tag failed; out
  // then holds the expansion up to that tag and must not be used.
  bool expand(std::string& out, const std::string& text, bool sqlMode);
  // A report script block: request values cannot end a quoted argument or a line.
  bool expandScript(std::string& out, const std::string& text);

  // Set by the dynamo generator around its rows; null outside a row template.
  void setRowBuffer(IFSRowBuffer* rowBuffer) { rowBuffer_ = rowBuffer; }
  void setRowNumber(int32_t rowNumber) { rowNumber_ = rowNumber; }
  int32_t getRowNumber() const { return rowNumber_; }

 private:
  bool expandInto(std::string& out, const std::string& text, FSTextTarget target);
  bool handleTag(CFSTagOutput& out, const std::string& tagText);
  template <typename... Args>
  bool fail(uint32_t id, Args... args);
  bool checkArgumentCount(const std::string& name, const std::vector<std::string>& arguments, size_t least,
                          size_t most);
  // Argument index (from 0); a failure names it counting from 1.
  bool readInteger(const std::string& name, const std::vector<std::string>& arguments, size_t index, int& value);
  bool readBool(const std::string& name, const std::vector<std::string>& arguments, size_t index, bool& value);
  bool readStrings(const std::string& name, const std::vector<std::string>& arguments, size_t first,
                   std::string* texts, size_t count);
  bool checkColumn(const std::string& name, int column);
  std::string columnText(int column, bool& isNull);
  // The arguments of the two format tags.
  struct FormatArguments {
    int column = 0;
    std::string format;
    bool html = false;
    std::string nullText;
  };
  bool readFormatArguments(const std::string& name, const std::vector<std::string>& arguments,
                           FormatArguments& read);
  template <typename Format>
  bool appendFormatted(CFSTagOutput& out, const FormatArguments& read, Format format);

  bool getDataCol(CFSTagOutput& out, const std::string& name, const std::vector<std::string>& arguments);
  bool formatNumericDataCol(CFSTagOutput& out, const std::string& name, const std::vector<std::string>& arguments);
  bool formatStringDataCol(CFSTagOutput& out, const std::string& name, const std::vector<std::string>& arguments);
  bool ifDataCol(CFSTagOutput& out, const std::string& name, const std::vector<std::string>& arguments);
  bool getDataRow(CFSTagOutput& out, const std::string& name, const std::vector<std::string>& arguments);
  bool ifDataRow(CFSTagOutput& out, const std::string& name, const std::vector<std::string>& arguments);

  CFSRequest* request_;
  IFSRowBuffer* rowBuffer_ = nullptr;
  int32_t rowNumber_ = 0;
};
