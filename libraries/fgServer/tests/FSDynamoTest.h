#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>

#include "FSGenTestSupport.h"
#include "FSTestContext.h"
#include "FSTestEnvironment.h"
#include "IFGDynamo.h"
#include "IFGDynamoMgr.h"
#include "IFGModel.h"

// The dynamo tests over each kind of database: a model whose entry page "start" is rewritten to
// run one dynamo per request.
class FSDynamoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.addPage("start", "");
    app_.model().setEntryPage("start");
  }

  IFGDynamo& addDynamo(const std::string& name, const std::string& dsn, const std::string& sql,
                       const std::string& row) {
    IFGDynamo* d = app_.model().getDynamoMgr()->addDynamo(name);
    d->setDSN(dsn);
    d->setSQL(sql);
    d->setDataRowFmt(row);
    return *d;
  }
  void writeRunPage(const std::string& name) const { app_.writePage("start", "<%RunDynamo(\"" + name + "\")%>"); }
  // The body of a page holding one RunDynamo tag, with the given extra parameter.
  std::string run(const std::string& name, const std::string& param = "", const std::string& value = "") {
    EXPECT_TRUE(app_.store());
    writeRunPage(name);
    FSTestContext context;
    context.param("fgapp", app_.modelPath());
    if (!param.empty()) context.param(param, value);
    EXPECT_TRUE(context.serve());
    return context.body;
  }
  // Serves the stored model on a thread of its own: a request that never ends fails the test
  // at its wait instead of hanging the program.
  std::future<std::string> serveOnThread() const {
    auto done = std::make_shared<std::promise<std::string>>();
    std::future<std::string> body = done->get_future();
    const std::string modelPath = app_.modelPath();
    std::thread([done, modelPath] {
      FSTestContext context;
      context.param("fgapp", modelPath);
      context.serve();
      done->set_value(context.body);
    }).detach();
    return body;
  }
  std::string errorPage() const { return fsgen::plainErrorPage(fsUserString(2)); }
  bool logged(const std::string& text) { return fsgen::logged(recorder_.events(), text); }

  FSTestRecorder recorder_;
  FSTestApp app_;
};
