#pragma once
// The steps the report model tests share: open a report file and run a script through the real
// command parser. Header only: FG_CMDPARSER_MODULE is defined for each test program.
#include <memory>
#include <string>

#include "ReportTestFixture.h"
#include "platform/reportproduct/ReportFile.h"
#include "platform/reportproduct/ReportModel.h"

class ReportModelFixture : public ReportTestFixture {
 protected:
  std::unique_ptr<platform::ReportModel> open(const std::string& reportPath) {
    platform::ReportFile file;
    std::string error;
    EXPECT_TRUE(platform::ReportFile::read(reportPath, file, error)) << error;
    return std::make_unique<platform::ReportModel>(file);
  }
  // Runs the script and returns the parser's error lines.
  static std::string script(platform::ReportModel& model, const std::string& text) {
    std::string lines;
    std::string error;
    EXPECT_TRUE(model.runScript(FG_CMDPARSER_MODULE, text, lines, error)) << error;
    return lines;
  }
};
