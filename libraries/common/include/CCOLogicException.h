#pragma once

// The exception thrown for broken contracts and failed system calls of the lock wrappers.
// It records where it was thrown and the system's error text of the moment it was made.
// Throwers pass their module name (source file without folder or extension) and the line.
class CCOLogicException {
 public:
  CCOLogicException(const char* fileName, int lineNumber);
  CCOLogicException(const CCOLogicException& other);
  CCOLogicException& operator=(const CCOLogicException& other);
  virtual ~CCOLogicException();

  virtual const char* getFileName() const;
  virtual int getLineNumber() const;
  // The system's text for the thread's last error code when the exception was made.
  virtual const char* what() const;

 private:
  const char* fileName_;
  int lineNumber_;
  char* errorText_;
};
