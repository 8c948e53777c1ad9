#pragma once

// Structured detail passed along with an error notification. Handlers never own it; a
// library that wants to pass detail derives its own context from this class.
class ICOErrorContext {
 public:
  virtual ~ICOErrorContext() = default;

 protected:
  ICOErrorContext() = default;
  ICOErrorContext(const ICOErrorContext&) = default;
  ICOErrorContext& operator=(const ICOErrorContext&) = default;
};
