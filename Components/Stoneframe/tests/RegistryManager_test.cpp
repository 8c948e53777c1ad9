/*
 * Checks how registry keys are located, read, written and enumerated, and how the rendition file
 * decides the base they lie under. CRenditionInfo turns the configured folder into a company, a
 * name and a registry base, and a RegistryManager working with rendition keys puts its sub key
 * below that base. The manager keeps a current root and sub key, which later value calls use, so
 * the order of key changes and value calls matters. Whether it may write is fixed at construction.
 * Each test runs on an empty registry in a temporary folder, selected through environment
 * variables that must be set before the objects are built.
 */
#include "RegistryManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "CRenditionInfo.h"
#include "EFError.h"
#include "TempFolder.h"
#include "platform/registry.h"

using platform::Registry;

namespace {

// Keeps the registry, the user configuration and the rendition file together in one temporary
// folder.
class Installation : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty root the paths below would start at the file system root, so the test stops
    // before setting them.
    ASSERT_FALSE(root.empty());
    setenv("FIELDGATE_REGISTRY_DIR", (root + "/registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("KES_SF_RENDITION_PATH", root.c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"FIELDGATE_REGISTRY_DIR", "XDG_CONFIG_HOME", "KES_SF_RENDITION_PATH"}) unsetenv(name);
  }
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // anything reads it.
  void renditionFile(const std::string& text) { std::ofstream(temp.file("rendition.cfg")) << text; }
  TempFolder temp;
  // Must stay below temp, because members are initialized in the order of their declaration and
  // this one reads temp.
  const std::string root = temp.path();
};

TEST_F(Installation, RenditionFolderForms) {
  // The lines end in CR LF, and the carriage return must not become part of the names.
  renditionFile("[Rendition]\r\nBase Rendition Company=Acme\r\nBase Rendition Name=R1\r\n");
  for (std::string folder : {root, root + "/", root + "///"}) {
    setenv("KES_SF_RENDITION_PATH", folder.c_str(), 1);
    CRenditionInfo info;
    EXPECT_EQ(info.company, "Acme") << folder;
    EXPECT_EQ(info.renditionName, "R1");
    EXPECT_EQ(info.registryBase, "SOFTWARE\\Acme\\R1");
  }
  setenv("KES_SF_RENDITION_PATH", (root + "/rendition.cfg").c_str(), 1);
  EXPECT_EQ(CRenditionInfo().company, "Kestrin") << "a file, not a folder";
  setenv("KES_SF_RENDITION_PATH", "/", 1);
  // The root folder stays "/" and is not stripped down to an empty path.
  EXPECT_EQ(CRenditionInfo::configFolder(), "/");
  unsetenv("KES_SF_RENDITION_PATH");
  EXPECT_EQ(CRenditionInfo::configFolder().back(), '/') << "the executable's folder";
}

TEST_F(Installation, BothNamesOrTheDefaults) {
  // With the name missing, the given company is dropped as well, so Acme is never combined with
  // the default name.
  renditionFile("[Rendition]\nBase Rendition Company=Acme\n");
  CRenditionInfo info("module");
  EXPECT_EQ(info.company, "Kestrin");
  EXPECT_EQ(info.renditionName, "mir2");
  EXPECT_EQ(info.registryBase, "SOFTWARE\\Kestrin\\mir2");
}

TEST_F(Installation, RenditionKeysAreBelowTheBaseKey) {
  renditionFile("[Rendition]\nBase Rendition Company=Acme\nBase Rendition Name=R1\n");
  Registry::setString(Registry::Hive::LocalMachine, "SOFTWARE\\Acme\\R1\\Tablon Web Reports\\6.0", "V", "product");
  Registry::setString(Registry::Hive::LocalMachine, "SOFTWARE\\Acme\\R1\\Rendition Locations", "Programs", "/opt");
  // The first flag makes the manager read-only, the second places its keys below the rendition's
  // base.
  RegistryManager manager(false, true);
  EXPECT_EQ(manager.getDefaultSubKey(), "SOFTWARE\\Acme\\R1\\Tablon Web Reports\\6.0");
  std::string text;
  EXPECT_TRUE(manager.getValue("V", &text));
  EXPECT_EQ(text, "product");
  // The leading separator is dropped and the rest is put below SOFTWARE\Acme\R1, not below the
  // default sub key.
  EXPECT_TRUE(manager.setSubKeyName("\\Rendition Locations"));
  EXPECT_TRUE(manager.getValue("Programs", &text));
  EXPECT_EQ(text, "/opt");
  // The default sub key already contains the base. Prefixing it again names a key that does not
  // exist, and a read-only manager cannot make it.
  EXPECT_FALSE(manager.setSubKeyName(manager.getDefaultSubKey().c_str())) << "the base key twice";

  RegistryManager plain(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\X", false, false);
  EXPECT_EQ(plain.getSubKeyName(), "\\SOFTWARE\\X") << "kept as given";
  RegistryManager renditionKey(HKEY_LOCAL_MACHINE, "\\Rendition Locations", false, true);
  EXPECT_EQ(renditionKey.getSubKeyName(), "Rendition Locations");
  EXPECT_TRUE(renditionKey.getValue("Programs", &text));
}

TEST_F(Installation, TypedValuesAndTheAttachedError) {
  RegistryManager writer(true, false);
  EFError error;
  writer.setError(&error);
  EXPECT_EQ(writer.getSubKeyName(), "SOFTWARE\\Kestrin\\Tablon Web Reports\\6.0");
  EXPECT_TRUE(writer.setValue("Count", 7u));
  EXPECT_TRUE(writer.setValue("Name", "text"));
  uint32_t number = 0;
  int32_t signedNumber = 0;
  bool flag = false;
  std::string text;
  EXPECT_TRUE(writer.getValue("Count", &number));
  EXPECT_EQ(number, 7u);
  // The stored 7 can be read as unsigned, signed or bool, where a number other than zero is true.
  EXPECT_TRUE(writer.getValue("Count", &signedNumber));
  EXPECT_TRUE(writer.getValue("Count", &flag));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(writer.getValue("Name", &number)) << "a text is no number";
  EXPECT_EQ(error.errorCode, 0) << "a type mismatch records nothing";
  EXPECT_FALSE(writer.getValue("Count", &text));
  Registry::setMultiString(Registry::Hive::LocalMachine, writer.getSubKeyName(), "Multi", {"first", "second"});
  EXPECT_TRUE(writer.getValue("Multi", &text));
  // A list of strings read as a single text gives its first entry.
  EXPECT_EQ(text, "first");
  EXPECT_FALSE(writer.getValue("Missing", &text));
  EXPECT_EQ(error.errorCode, Registry::FileNotFound);
  EXPECT_NE(error.text, "");
  EXPECT_TRUE(writer.deleteValue("Name"));
  EXPECT_FALSE(writer.deleteValue("Name"));

  RegistryManager reader(false, false);
  EFError untouched;
  // The 99 is a marker: any error recorded by the refused write would replace it.
  untouched.errorCode = 99;
  reader.setError(&untouched);
  EXPECT_FALSE(reader.setValue("Count", 1u));
  EXPECT_EQ(untouched.errorCode, 99) << "a read-only manager does not write nor record";
  EXPECT_FALSE(reader.deleteKey());
  // The value is still there, so the refused deleteKey removed nothing.
  EXPECT_TRUE(reader.getValue("Count", &number));
}

TEST_F(Installation, OpeningAMissingKeyAndDeletingOne) {
  RegistryManager reader(false, false);
  EXPECT_FALSE(reader.appendSubKeyName("Missing")) << "read-only: not made";
  RegistryManager writer(true, false);
  EXPECT_TRUE(writer.appendSubKeyName("Made"));
  EXPECT_EQ(Registry::keyExists(Registry::Hive::LocalMachine, "SOFTWARE\\Kestrin\\Tablon Web Reports\\6.0\\Made"), 0);
  // Deletes the current key, which is Made after the append, and not the product key above it.
  EXPECT_TRUE(writer.deleteKey());
  EXPECT_NE(Registry::keyExists(Registry::Hive::LocalMachine, "SOFTWARE\\Kestrin\\Tablon Web Reports\\6.0\\Made"), 0);
  EXPECT_FALSE(writer.setHKEYRoot(HKEY_USERS)) << "no such hive here";
  // The new root is kept even though it could not be opened, so a false result does not mean the
  // old root is still set.
  EXPECT_STREQ(writer.getRootName(), "HKEY_USERS");
  EXPECT_TRUE(writer.setHKEYRoot(HKEY_CURRENT_USER));
  EXPECT_STREQ(writer.getRootName(), "HKEY_CURRENT_USER");
  RegistryManager odd(reinterpret_cast<HKEY>(0x1234), "K", false, false);
  // A root handle outside the known ones has no name, so callers have to expect null.
  EXPECT_EQ(odd.getRootName(), nullptr);
  EXPECT_EQ(RegistryManager::getDefaultHKEY(), HKEY_LOCAL_MACHINE);
}

TEST_F(Installation, EnumerationStopsAtAnotherType) {
  RegistryManager writer(true, false);
  writer.setValue("A", "alpha");
  writer.setValue("B", 2u);
  Registry::Value binary{Registry::REG_BINARY, {1, 2, 3}};
  Registry::setValue(Registry::Hive::LocalMachine, writer.getSubKeyName(), "C", binary);
  writer.setValue("D", "after");
  // The caller owns the position. It moves on by one after each value delivered and stays put on
  // failure.
  int32_t index = 0;
  std::string name;
  RegistryManager::registryvaluetype type{};
  unsigned char data[16];
  // Holds the buffer's capacity on the way in and the value's length on the way out, so it is set
  // again before each call.
  uint32_t size = sizeof data;
  ASSERT_TRUE(writer.enumValues(&index, name, &type, data, &size));
  EXPECT_EQ(name, "A");
  EXPECT_EQ(type, RegistryManager::regString);
  // "alpha" has 5 characters, and the null makes it 6.
  EXPECT_EQ(size, 6u) << "the text with its terminating null";
  size = sizeof data;
  ASSERT_TRUE(writer.enumValues(&index, name, &type, data, &size));
  EXPECT_EQ(type, RegistryManager::regDword);
  EXPECT_EQ(size, 4u);
  size = sizeof data;
  EXPECT_FALSE(writer.enumValues(&index, name, &type, data, &size));
  EXPECT_EQ(type, RegistryManager::regOther);
  EXPECT_EQ(index, 2) << "not advanced past the binary value";
  index = 0;
  // Two bytes cannot hold the 6 of "alpha". As the index stays at 0, the same value can be asked
  // for again with a larger buffer.
  size = 2;
  EXPECT_FALSE(writer.enumValues(&index, name, &type, data, &size)) << "the buffer is too small";
  EXPECT_EQ(index, 0);
  // There are only four values, so 9 is past the end.
  index = 9;
  EXPECT_FALSE(writer.enumValues(&index, name, &type, nullptr, nullptr));
}

}  // namespace
