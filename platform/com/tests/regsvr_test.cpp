// The registration tool registers and unregisters a server library through its entry points.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "com_fixture.h"
#include "platform/registry.h"

namespace {

using platform::Registry;

// Runs the registration tool as a separate process through the shell, with its output discarded,
// and judges it by its exit code and by what it leaves in the registry. A tool that did not exit
// normally gives -1, which matches no expected code.
int run(const std::string& arguments) {
  const std::string command = std::string(FG_COM_REGSVR) + " " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using RegsvrTest = ComTest;

TEST_F(RegsvrTest, RegistersAndUnregisters) {
  const std::string key = "CLSID\\{6A1C2E10-3B5D-4F60-9A7B-0C1D2E3F4A01}\\InprocServer32";
  EXPECT_EQ(run(std::string("-s ") + FG_COM_TESTSERVER), 0);
  std::string path;
  // The test reads the registry itself, so the tool's entries must be visible across processes.
  EXPECT_EQ(Registry::queryString(Registry::Hive::ClassesRoot, key, "", path), Registry::Success);
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(CLSIDFromProgID(u"FieldgateTest.Calc.1", &clsid), S_OK);
  EXPECT_EQ(run(std::string("-u ") + FG_COM_TESTSERVER), 0);
  EXPECT_EQ(Registry::keyExists(Registry::Hive::ClassesRoot, key), Registry::FileNotFound);
  // The program identifier must go too, not just the class key.
  EXPECT_EQ(CLSIDFromProgID(u"FieldgateTest.Calc.1", &clsid), CO_E_CLASSSTRING);
}

TEST_F(RegsvrTest, ReportsWhatWentWrong) {
  // Exit codes tell the failures apart: 1 for a wrong command line, 2 for a missing library, 3 for
  // the plain library.
  EXPECT_EQ(run(""), 1);
  EXPECT_EQ(run("-x lib.so"), 1);
  EXPECT_EQ(run((root_ / "missing.so").string()), 2);
  EXPECT_EQ(run(FG_COM_PLAIN_LIBRARY), 3);
}

}  // namespace
