#pragma once

// The out-of-memory exception type of the core library. It has one operation so that it is
// polymorphic; it is owned and destroyed as its concrete type.
class ICOMemoryException {
 public:
  virtual void fluff() const = 0;

 protected:
  ICOMemoryException() = default;
  ICOMemoryException(const ICOMemoryException&) = default;
  ICOMemoryException& operator=(const ICOMemoryException&) = default;
  ~ICOMemoryException() = default;
};
