#pragma once

#include <string>

// A named database query with the texts that format its rows into HTML. DSN is an ODBC data
// source name, or "DMS:" followed by a DMS logical database name.
class IFGDynamo {
 public:
  virtual const std::string& getName() const = 0;
  virtual const std::string& getDescription() const = 0;
  virtual void setDescription(const std::string& value) = 0;
  virtual const std::string& getDSN() const = 0;
  virtual void setDSN(const std::string& value) = 0;
  virtual const std::string& getUserID() const = 0;
  virtual void setUserID(const std::string& value) = 0;
  virtual const std::string& getPassword() const = 0;
  virtual void setPassword(const std::string& value) = 0;
  virtual const std::string& getConnectString() const = 0;
  virtual void setConnectString(const std::string& value) = 0;
  virtual const std::string& getSQL() const = 0;
  virtual void setSQL(const std::string& value) = 0;
  virtual const std::string& getDataHeader() const = 0;
  virtual void setDataHeader(const std::string& value) = 0;
  virtual const std::string& getDataRowFmt() const = 0;
  virtual void setDataRowFmt(const std::string& value) = 0;
  virtual const std::string& getDataFooter() const = 0;
  virtual void setDataFooter(const std::string& value) = 0;
  // Kept and stored with the dynamo; the application server does not use it.
  virtual const std::string& getHttpHeader() const = 0;
  virtual void setHttpHeader(const std::string& value) = 0;

 protected:
  IFGDynamo() = default;
  IFGDynamo(const IFGDynamo&) = default;
  IFGDynamo& operator=(const IFGDynamo&) = default;
  // Dynamos are destroyed only by their dynamo manager.
  ~IFGDynamo() = default;
};
