#pragma once
// What the metadata progress window does, apart from drawing: every tick it shows the counts of
// the running fetch and ends once the fetch is complete, so it stays at least one tick. Cancel
// asks the fetch to stop; a fetch that has not completed a few ticks after that ends the window
// all the same, so that no wait on a fetch is without bound.
#include <cstdint>
#include <string>

class clsFetchingProgress {
 public:
  // The fetch as the window polls it. A failing call throws.
  class Fetch {
   public:
    virtual ~Fetch() = default;
    virtual bool FetchComplete() = 0;
    virtual int32_t FetchedTables() = 0;
    virtual int32_t FetchedColumns() = 0;
    virtual void Cancel() = 0;
  };

  static constexpr int32_t kIntervalMilliseconds = 400;
  // Ticks after a cancel within which the fetch may still complete.
  static constexpr int32_t kTicksAfterCancel = 5;

  explicit clsFetchingProgress(Fetch& fetch) : fetch_(fetch) {}

  // Reads the counts; true when the window is to end.
  bool Tick();
  void Cancel();

  const std::string& TablesText() const { return tables_; }
  const std::string& ColumnsText() const { return columns_; }
  bool Cancelled() const { return cancelled_; }

 private:
  Fetch& fetch_;
  std::string tables_;
  std::string columns_;
  bool cancelled_ = false;
  int32_t ticksSinceCancel_ = 0;
};
