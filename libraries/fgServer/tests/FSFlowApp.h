#pragma once
// The small application the request-flow tests serve: a start page that branches by an integer,
// a number and a string condition, a condition of three parts and a default link; an exit page
// with three script blocks; an error page; and pages that lead nowhere.

#include <string>

#include "FSTestEnvironment.h"
#include "IFGDynamoMgr.h"
#include "IFGExpression.h"
#include "IFGLink.h"
#include "IFGModel.h"
#include "IFGScriptBlock.h"
#include "IFGScriptMgr.h"

inline std::string fsPlainPage(const std::string& name) { return "<html><body><form method=\"post\">" + name + "</form></body></html>\r\n"; }

inline void fsBuildFlowApp(FSTestApp& app) {
  IFGModel& model = app.model();
  app.addPage("Start", "<html>\r\n<body>\r\n<FORM METHOD=POST action=\"next\">\r\n<input name=\"Age\">\r\n</FORM>\r\n</body>\r\n</html>\r\n");
  for (const char* name : {"Adult", "Heavy", "North", "Combo", "Other", "Stuck", "Dead"}) app.addPage(name, fsPlainPage(name));
  app.addPage("Exit", "<form action=\"/report\">Exit</form>");
  app.addPage("Oops", "<p><%GetErrorMsg()%></p><form>Oops</form>");
  model.addLink("Start", "Adult")->getCondition()->addRelationalExpr("Age", 3, "17", 1);
  model.addLink("Start", "Heavy")->getCondition()->addRelationalExpr("Weight", 4, "80.5", 1);
  model.addLink("Start", "North")->getCondition()->addRelationalExpr("Region", 1, "\"North\"", 1);
  IFGExpression& combo = *model.addLink("Start", "Combo")->getCondition();
  combo.addRelationalExpr("A", 1, "1", 2);  // A OR B AND C: (A or B) and C
  combo.addRelationalExpr("B", 1, "1", 1);
  combo.addRelationalExpr("C", 1, "1", 1);
  model.addLink("Start", "Other");
  model.addLink("Adult", "Exit");
  model.addLink("Other", "Exit");
  model.addLink("Stuck", "Adult")->getCondition()->addRelationalExpr("Age", 3, "100", 1);
  model.addLink("Dead", "Gone");
  model.setEntryPage("Start");
  model.setExitPage("Exit");
  model.setErrorPage("Oops");
  IFGScriptMgr& scripts = *model.getScriptMgr();
  scripts.addBlock(-1)->setScript("Report \"Sales\"");
  IFGScriptBlock& south = *scripts.addBlock(-1);
  south.setScript("Skipped");
  south.getCondition()->addRelationalExpr("Region", 1, "\"South\"", 1);
  IFGScriptBlock& adult = *scripts.addBlock(-1);
  adult.setScript("Filter --> Age");
  adult.getCondition()->addRelationalExpr("Age", 3, "17", 1);
}
