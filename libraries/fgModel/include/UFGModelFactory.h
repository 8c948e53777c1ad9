#pragma once

class IFGModel;

// The model library's entry point.
class UFGModelFactory {
 public:
  // A new empty, deployable model at revision 0. The caller owns it and deletes it.
  static IFGModel& createModel();
};
