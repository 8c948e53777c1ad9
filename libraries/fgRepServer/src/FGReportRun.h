#pragma once

#include <functional>
#include <string>

#include "platform/com/dispatch.h"

// The report run through the report product's automation server.

constexpr int kReportPublished = 0;
constexpr int kReportNeedsSignOn = 1;
constexpr int kReportFailed = 2;

// The product's own failure code (the scode of its exception) with which OpenCatalog refuses
// missing or wrong sign-on values. Any other failure of OpenCatalog is no reason to ask for them.
constexpr HRESULT kSignOnRefused = static_cast<HRESULT>(0x80040A01u);

// The company, "Tablon.Application" and the rendition suffix of the product key ("." and the
// installation's rendition when the key names none).
std::string reportProductProgramId();

// Runs the report with the script and publishes it to pdfPath: kReportPublished,
// kReportNeedsSignOn or kReportFailed, every failure reported before it returns. COM is
// initialised on the calling thread by the caller.
int runReport(const std::string& reportPath, const std::string& script, const std::string& pdfPath,
              const std::string& userClass, const std::string& userClassPassword, const std::string& databaseUserId,
              const std::string& databasePassword);

// The run from the catalog on, on an application object that the caller owns.
int runReportWithApplication(IDispatch* application, const std::string& reportPath, const std::string& script,
                             const std::string& pdfPath, const std::string& userClass,
                             const std::string& userClassPassword, const std::string& databaseUserId,
                             const std::string& databasePassword);

// Tests: the application object comes from factory instead of the registered product (an empty
// function restores the product). A failing factory counts as a failed creation.
void setReportApplicationFactory(std::function<HRESULT(IDispatch** application)> factory);
