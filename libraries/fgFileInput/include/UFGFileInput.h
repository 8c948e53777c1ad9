#pragma once

#include <string>

class ICOErrorHandler;
class IFGModel;

// Reads model files.
class UFGFileInput {
 public:
  // Reads the model file at path into model, which is not cleared first: the file's pages, links,
  // blocks and dynamos are added and its settings overwrite the model's. Each failure reports one
  // numbered message at ecoError and returns false; what was read before it stays in the model.
  static bool load(const std::string& path, IFGModel& model, ICOErrorHandler& handler);
};
