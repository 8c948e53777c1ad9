// The process-wide DMS environment: made on first use, made again after a failure. Each test
// starts by ending it, as unloading the library would.
#include <gtest/gtest.h>

#include <string>

#include "CFDDmsConnection.h"
#include "DmsTestSupport.h"
#include "UFCInstallInfo.h"
#include "UFDDmsEnvironment.h"
#include "UFDTextBlob.h"
#include "platform/kessvc.h"
#include "platform/qorvat.h"

namespace ks = platform::kessvc;
namespace qv = platform::qorvat;
using dmstest::message;

namespace {

// One connection object tries three times: the services fail to start, then the environment cannot
// be made, then nothing fails. No end() is called in between, so each retry has to recover by
// itself.
TEST(DmsEnvironment, IsMadeOnFirstUseAndAgainAfterAFailure) {
  dmstest::makeDatabase("notes.db", "CREATE TABLE n (body TEXT); INSERT INTO n VALUES ('remember');");
  dmstest::writeIni("[Databases]\nNotes=notes.db;LOCAL;OR;\n");
  UFDDmsEnvironment::end();
  dmstest::Collector handler;
  CFDDmsConnection connection;

  ks::injectInitializeFailure(5);
  EXPECT_FALSE(connection.connect("Notes", "", "", "", handler));
  // Fatal unless there is exactly one note, since the next lines index it.
  ASSERT_EQ(handler.notes.size(), 1u);
  EXPECT_EQ(handler.notes[0].text, message(70, 5));
  EXPECT_EQ(handler.notes[0].severity, ICOErrorHandler::ecoError);
  EXPECT_FALSE(ks::servicesStarted());

  handler.notes.clear();
  // This fault can only be reached once the services start, so the failure injected above must be
  // spent by now.
  qv::injectFault(qv::Call::makeEnvironment, -9, "no room");
  EXPECT_FALSE(connection.connect("Notes", "", "", "", handler));
  // texts() puts a bar after each note, so equality also proves that only one message came.
  EXPECT_EQ(handler.texts(), message(69, -9, "no room") + "|");
  EXPECT_EQ(handler.notes[0].severity, ICOErrorHandler::ecoError);
  EXPECT_FALSE(ks::servicesStarted()) << "the services are stopped again";

  handler.notes.clear();
  ASSERT_TRUE(connection.connect("Notes", "", "", "", handler)) << handler.texts();
  EXPECT_TRUE(ks::servicesStarted());
  const std::string programs = UFCInstallInfo::getProgramsPath();
  EXPECT_EQ(ks::serviceItem(ks::itemProduct), "Tablon");
  EXPECT_EQ(ks::serviceItem(ks::itemLogName), "ServicesL");
  EXPECT_EQ(ks::serviceItem(ks::itemProgramsFolder), programs);
  // The services get an ini file in the programs folder, named after the rendition, while
  // iniPath() is KESTRIN.INI in the test's own folder.
  EXPECT_EQ(ks::serviceItem(ks::itemIniFile), programs + UFCInstallInfo::getRendition() + ".ini");
  EXPECT_EQ(UFDDmsEnvironment::iniPath(), dmstest::Folder::path() + "/KESTRIN.INI");

  EXPECT_TRUE(connection.disconnect(handler));
  EXPECT_EQ(handler.texts(), "");
}

TEST(DmsEnvironment, ATextBlobWithoutEnvironmentIsEmpty) {
  UFDDmsEnvironment::end();
  dmstest::Collector handler;
  platform::kessvc::injectInitializeFailure(3);
  // Starts as true because the read must set it to false: the failed start shows up only as
  // message 70 in the handler, next to an empty text.
  bool failed = true;
  EXPECT_EQ(UFDTextBlob::read(1, handler, failed), "");
  EXPECT_FALSE(failed);
  EXPECT_EQ(handler.texts(), message(70, 3) + "|");
}

}  // namespace
