#pragma once
// The control made through the COM stand-in: both libraries registered in a registry of the
// test's own, the control created by class identifier on the test's site; and the base of a
// test's event sink.
#include <gtest/gtest.h>

#include <filesystem>

#include "GraphViewHost.h"
#include "GraphViewLib.h"
#include "platform/com/activation.h"
#include "platform/com/clienttest.h"
#include "platform/module.h"
#include "platform/com/sinkobject.h"

namespace graphtest {

class ControlFixture : public ::testing::Test {
 protected:
  // Leaves the control in control_; the test goes on to size and show it as it needs.
  void makeControl(IGraphViewSite& site) {
    root_ = platform::comtest::makeScratchRegistry("fg_graphview");
    ASSERT_FALSE(root_.empty());
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    for (const char* path : {FG_SUBCLASSER_LIBRARY, FG_GRAPHVIEW_LIBRARY}) {
      platform::Module module;
      ASSERT_TRUE(module.open(path)) << module.error();
      auto registerServer = reinterpret_cast<DllRegisterServerFunction>(module.symbol("DllRegisterServer"));
      ASSERT_EQ(registerServer(), S_OK);
    }
    ASSERT_EQ(CoCreateInstance(CLSID_GraphView, nullptr, CLSCTX_INPROC_SERVER, IID_GraphView,
                               reinterpret_cast<void**>(&control_)),
              S_OK);
    fgGraphViewSetSite(control_, &site);
  }
  void TearDown() override {
    if (control_ != nullptr) control_->Release();
    CoUninitialize();
    platform::comtest::removeScratchRegistry(root_);
  }

  std::filesystem::path root_;
  GraphView* control_ = nullptr;
};

// A test's sink of the control's events; it says in Invoke what it does with each one.
using EventSinkBase = platform::SinkObject<IDispatch, DIID_GraphViewEvents>;

}  // namespace graphtest
