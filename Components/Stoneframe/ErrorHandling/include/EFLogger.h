#pragma once
// The base of every logger: a severity mask decides which lines it takes; product, application
// and component name the source of a line.
#include <atomic>
#include <cstdint>
#include <string>

class EFLogger {
 public:
  // owned: the protocol deletes the logger when the protocol itself is destroyed.
  explicit EFLogger(bool owned);
  EFLogger(const EFLogger&) = delete;
  EFLogger& operator=(const EFLogger&) = delete;
  virtual ~EFLogger();

  // Every text may be null. extraText is a second text added after text; swid is the caller's
  // work id; detail is kept by no logger of the framework; timestamp is the local time as text.
  virtual bool write(const char* text, const char* extraText, const char* component, int16_t severity,
                     const char* swid, const char* detail, const char* timestamp) = 0;
  virtual bool write(const char* text, const char* component, int16_t severity, const char* swid,
                     const char* detail, const char* timestamp) = 0;
  virtual bool createLogDirectory();
  // product:application:component
  virtual std::string getSourceName(const char* component);

  bool isOwned() const { return owned_; }
  // The mask may be changed while other threads log: they see the old or the new one.
  int32_t getSeverityMask() const { return severityMask_.load(std::memory_order_relaxed); }
  void setSeverityMask(int32_t mask) { severityMask_.store(mask, std::memory_order_relaxed); }
  const std::string& getApplication() const { return application_; }
  void setApplication(const std::string& application) { application_ = application; }
  const std::string& getProduct() const { return product_; }
  void setProduct(const std::string& product) { product_ = product; }

 protected:
  // Whether a line of this severity passes the mask (severity 0 passes only where zeroPasses).
  bool takes(int16_t severity, bool zeroPasses) const;

 private:
  bool owned_;
  std::atomic<int32_t> severityMask_{15};
  std::string application_;
  std::string product_ = "TWR";
};
