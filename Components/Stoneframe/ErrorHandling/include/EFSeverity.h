#pragma once
// Severity bits of log calls; a logger's severity mask is an OR of them, 15 meaning all.

enum EFSeverity {
  efInformation = 1,
  efWarning = 2,
  efError = 4,
  efFatal = 8,
};
