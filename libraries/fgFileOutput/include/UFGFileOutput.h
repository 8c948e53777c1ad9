#pragma once

#include <string>

class ICOErrorHandler;
class IFGModel;

// Writes model files.
class UFGFileOutput {
 public:
  // Writes the whole model to path with its revision raised by one, replacing any file there.
  // The new file is written beside the old one and takes its place only when every byte is on
  // disk: on failure the old file is untouched, the model's revision is not raised, one numbered
  // message is reported at ecoError and the result is false.
  static bool store(const std::string& path, IFGModel& model, ICOErrorHandler& handler);
};
