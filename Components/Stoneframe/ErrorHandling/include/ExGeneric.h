#pragma once
// The exception the framework throws (as a pointer): an error record that knows whether the
// exception manager lists it.
#include <cstdint>
#include <string>

#include "EFError.h"

class ExManager;

class ExGeneric : public EFError {
 public:
  ExGeneric();
  // A copy is never registered.
  ExGeneric(const ExGeneric& other);
  // Copies the record; registration stays as it was.
  ExGeneric& operator=(const ExGeneric& other);
  // A registered exception unlinks itself from the manager.
  ~ExGeneric() override;

  std::string getExceptionName() override;
  virtual bool getErrorMessage(std::string message, unsigned long* code);

  void addDetail(std::string detail);
  void reportException();
  bool isRegistered() const { return registered_; }

 private:
  friend class ExManager;
  bool registered_ = false;
};
