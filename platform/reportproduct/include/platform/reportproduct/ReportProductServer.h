#pragma once
// The report product stand-in's automation objects, served by the program fgwreportproduct as a
// local server. The application object's members, all methods:
//
//   GetCatalogForReport(report path) -> catalog path (string)
//   OpenCatalog(catalog path, user class, user class password, database user id,
//               database password, flag)  fails with kReportSignOnFailed when the catalog wants a
//               sign-on that is missing or wrong; any other failure is another code
//   OpenReportNoExecute(report path) -> report object (the report must belong to the open catalog)
//   Quit()
// The report object's: RunScript(script, error text by reference) -> bool; Reexecute();
// PublishPDF() -> publisher object; CloseReport(). The publisher's: Publish(PDF path).
// Failures carry a description in the error information.
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace platform {

extern const CLSID CLSID_ReportProductApplication;

// The code of the failure that asks the caller for a sign-on (an interface-defined code).
constexpr HRESULT kReportSignOnFailed = static_cast<HRESULT>(0x80040A01u);

// A new application object in this process (the program serves the same object).
HRESULT createReportProductApplication(IDispatch** out);
HRESULT reportProductClassFactory(IClassFactory** out);

// Writes, under HKEY_CLASSES_ROOT, the program identifier's "CLSID" key and the class key with
// "ProgID" and "LocalServer32" (the quoted program path). Unregistration removes the identifier's
// key when it names this class, and the class key with the last identifier that does.
HRESULT registerReportProduct(const std::string& progId, const std::string& programPath);
HRESULT unregisterReportProduct(const std::string& progId);

}  // namespace platform
