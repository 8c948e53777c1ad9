/*
 * Creates models for tests and turns their state into strings, so that two states can be compared
 * as plain vectors. describe builds on describeLinks, which in turn uses describeCondition; script
 * blocks go through describeCondition too. Conditions are written from their raw operator numbers,
 * so one that getText would refuse can still be described.
 */
#pragma once
// Helpers shared by the tests of the model and of the model file libraries.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CCOLogicException.h"
#include "IFGDynamo.h"
#include "IFGDynamoMgr.h"
#include "IFGExpression.h"
#include "IFGExpressionPart.h"
#include "IFGLink.h"
#include "IFGModel.h"
#include "IFGPage.h"
#include "IFGScriptBlock.h"
#include "IFGScriptMgr.h"
#include "UFGModelFactory.h"

namespace fgtest {

using ModelPtr = std::unique_ptr<IFGModel>;

// The factory returns a reference to a heap object, so its address goes straight into a unique_ptr
// that deletes it.
inline ModelPtr newModel() { return ModelPtr(&UFGModelFactory::createModel()); }

// Runs action and checks that it throws CCOLogicException from source at line.
template <class Action>
void expectLogicException(Action action, const std::string& source, int line) {
  // An exception of another type is not caught here and leaves the helper.
  try {
    action();
  } catch (const CCOLogicException& e) {
    EXPECT_EQ(source, e.getFileName());
    EXPECT_EQ(line, e.getLineNumber());
    return;
  }
  // Reached when action returned normally; a wrong source or line has been reported in the
  // handler, which returns.
  ADD_FAILURE() << "no CCOLogicException, expected " << source << " line " << line;
}

inline std::string describeCondition(const IFGExpression& condition) {
  std::vector<const IFGExpressionPart*> parts;
  condition.getParts(parts);
  std::string text;
  for (const IFGExpressionPart* part : parts) {
    // A part x, 1, 5, 1 becomes (x,1,5,1); a condition without parts gives an empty string.
    text += "(" + part->getVariable() + "," + std::to_string(part->getRelationalOp()) + "," +
            part->getValue() + "," + std::to_string(part->getLogicalOp()) + ")";
  }
  return text;
}

inline std::vector<std::string> describeLinks(const IFGModel& model) {
  std::vector<const IFGLink*> links;
  model.getLinks(links);
  std::vector<std::string> lines;
  for (const IFGLink* link : links) {
    // With an empty condition the text ends in the separating space, as in "A>B ".
    lines.push_back(link->getFromPage() + ">" + link->getToPage() + " " +
                    describeCondition(*link->getCondition()));
  }
  return lines;
}

// Everything a model holds, one item per line, in the model's own orders.
inline std::vector<std::string> describe(const IFGModel& model) {
  // Tests compare this list before and after a refused change, so a value left out here could
  // change unnoticed.
  std::vector<std::string> lines;
  lines.push_back("revision " + std::to_string(model.getRevision()));
  // The bool is promoted to int, giving 1 or 0.
  lines.push_back("deployable " + std::to_string(model.isDeployable()));
  lines.push_back("entry [" + model.getEntryPage() + "] exit [" + model.getExitPage() +
                  "] error [" + model.getErrorPage() + "]");
  lines.push_back("report [" + model.getReportToRun() + "] description [" +
                  model.getDescription() + "]");
  std::vector<const IFGPage*> pages;
  model.getPages(pages);
  for (const IFGPage* page : pages) {
    lines.push_back("page [" + page->getName() + "] " + std::to_string(page->getLeft()) + "," +
                    std::to_string(page->getTop()) + " [" + page->getDescription() + "]");
  }
  for (const std::string& link : describeLinks(model)) lines.push_back("link " + link);
  std::vector<const IFGScriptBlock*> blocks;
  model.getScriptMgr()->getBlocks(blocks);
  for (const IFGScriptBlock* block : blocks) {
    lines.push_back("block " + describeCondition(*block->getCondition()) + " [" +
                    block->getScript() + "]");
  }
  std::vector<const IFGDynamo*> dynamos;
  model.getDynamoMgr()->getDynamos(dynamos);
  for (const IFGDynamo* d : dynamos) {
    lines.push_back("dynamo [" + d->getName() + "|" + d->getDescription() + "|" + d->getDSN() +
                    "|" + d->getUserID() + "|" + d->getPassword() + "|" +
                    d->getConnectString() + "|" + d->getSQL() + "|" + d->getDataHeader() + "|" +
                    d->getDataRowFmt() + "|" + d->getDataFooter() + "|" + d->getHttpHeader() +
                    "]");
  }
  return lines;
}

}  // namespace fgtest
