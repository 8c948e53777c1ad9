/*
 * Common ground of the loggers: builds the "product:application:component" prefix and decides by
 * the severity mask which calls are taken.
 */
#include "EFLogger.h"

EFLogger::EFLogger(bool owned) : owned_(owned) {}

EFLogger::~EFLogger() = default;

bool EFLogger::createLogDirectory() { return false; }

std::string EFLogger::getSourceName(const char* component) {
  std::string name = product_ + ":" + application_ + ":";
  if (component != nullptr) name += component;
  return name;
}

bool EFLogger::takes(int16_t severity, bool zeroPasses) const {
  if (severity == 0) return zeroPasses;
  // With mask 12, severities 4 and 8 pass and 2 does not.
  return (severity & getSeverityMask()) != 0;
}
