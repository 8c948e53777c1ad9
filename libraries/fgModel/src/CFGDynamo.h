/*
 * Holds the data of one dynamo as plain strings, with a getter and a setter for each. A setter
 * stores what it is given without checking it, and a getter returns a reference to the stored
 * string, so the caller sees later changes and must not keep the reference beyond the dynamo's
 * life. The setter for the name is not an override of the interface, because a name change has to
 * go through CFGDynamoMgr::renameDynamo, which updates its index too.
 */
#pragma once

#include <string>

#include "IFGDynamo.h"

class CFGDynamo final : public IFGDynamo {
 public:
  explicit CFGDynamo(const std::string& name) : name_(name) {}
  // The manager's list and index both refer to a dynamo by its address, so a dynamo is neither
  // copied nor assigned.
  CFGDynamo(const CFGDynamo&) = delete;
  CFGDynamo& operator=(const CFGDynamo&) = delete;
  ~CFGDynamo() = default;

  const std::string& getName() const override { return name_; }
  const std::string& getDescription() const override { return description_; }
  void setDescription(const std::string& value) override { description_ = value; }
  const std::string& getDSN() const override { return dsn_; }
  void setDSN(const std::string& value) override { dsn_ = value; }
  const std::string& getUserID() const override { return userId_; }
  void setUserID(const std::string& value) override { userId_ = value; }
  const std::string& getPassword() const override { return password_; }
  void setPassword(const std::string& value) override { password_ = value; }
  const std::string& getConnectString() const override { return connectString_; }
  void setConnectString(const std::string& value) override { connectString_ = value; }
  const std::string& getSQL() const override { return sql_; }
  void setSQL(const std::string& value) override { sql_ = value; }
  const std::string& getDataHeader() const override { return dataHeader_; }
  void setDataHeader(const std::string& value) override { dataHeader_ = value; }
  const std::string& getDataRowFmt() const override { return dataRowFmt_; }
  void setDataRowFmt(const std::string& value) override { dataRowFmt_ = value; }
  const std::string& getDataFooter() const override { return dataFooter_; }
  void setDataFooter(const std::string& value) override { dataFooter_ = value; }
  const std::string& getHttpHeader() const override { return httpHeader_; }
  void setHttpHeader(const std::string& value) override { httpHeader_ = value; }

  // Only the dynamo manager renames a dynamo.
  void setName(const std::string& name) { name_ = name; }

 private:
  // Must stay equal to the key under which the manager's index files this dynamo.
  std::string name_;
  std::string description_;
  std::string dsn_;
  std::string userId_;
  std::string password_;
  std::string connectString_;
  std::string sql_;
  std::string dataHeader_;
  std::string dataRowFmt_;
  std::string dataFooter_;
  std::string httpHeader_;
};
