#pragma once

#include <string>

class CFSQueryDeadline;
class CFSRequest;
class CFSTextGenerator;
class IFGDynamo;

// Runs one dynamo for a RunDynamo tag: expands its SQL statement, queries the ODBC pool, or the
// DMS pool for a data source written "DMS:database", and formats header, one row template per
// row and footer. Every statement, request, transaction and connection is given back by a scope
// guard, once, whichever way a run ends.
class CFSDynamoGenerator {
 public:
  CFSDynamoGenerator(CFSRequest& request, const IFGDynamo& dynamo) : request_(&request), dynamo_(&dynamo) {}

  // False after reporting why (the caller adds the dynamo's own message); out then holds a
  // partial output that must not be used.
  bool generate(std::string& out);

 private:
  bool runOdbc(CFSTextGenerator& generator, const std::string& sql, const CFSQueryDeadline& deadline,
               std::string& out);
  bool runDms(CFSTextGenerator& generator, const std::string& database, const std::string& sql,
              const CFSQueryDeadline& deadline, std::string& out);

  CFSRequest* request_;
  const IFGDynamo* dynamo_;
};
