#pragma once

#include <string>

#include "CFGSignOn.h"

class CWBHttpRequest;

// The pages the report server answers with.

// The sign-on form: every parameter of the request comes back in a hidden field, but for the
// four sign-on values; the passwords are never filled in.
void writeSignOnForm(CWBHttpRequest& request, const CFGSignOn& signOn, std::string& reply);
// The page for a missing report: the message and, when given, the script as text.
std::string missingReportPage(const std::string& message, const std::string& script);
// The page that sends the browser to the published report.
std::string redirectPage(const std::string& url, const std::string& linkText);
// The page of a failed report request.
std::string errorPage();

// text as the content of a single-quoted script string inside a double-quoted attribute:
// everything but letters, digits and "/:.-_~" as a \xHH escape.
std::string scriptStringEncode(const std::string& text);
