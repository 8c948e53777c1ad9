#pragma once
// The portable registry's file of allocatable blocks: a 12-byte header, one free-space block of 32
// extents and then the blocks, each led by its size word. Offsets handed out are those of a
// block's data, after its size word. Every fault of the file is an SFStoreError.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

class SFStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SFBlockFile {
 public:
  static constexpr int32_t kFreeListSize = 268;
  static constexpr int32_t kFirstBlock = 12 + kFreeListSize;  // 280
  static constexpr int kMaxExtents = 32;
  static constexpr uint16_t kFreeListMagic = 0x1235;

  SFBlockFile() = default;
  ~SFBlockFile();
  SFBlockFile(const SFBlockFile&) = delete;
  SFBlockFile& operator=(const SFBlockFile&) = delete;

  // Opens an existing store for update or creates it; an empty file gets a fresh header. False
  // (errno set) when the file cannot be opened; a damaged header throws.
  bool open(const std::string& path);
  // Writes the header back when it changed and closes the file.
  void close();
  bool isOpen() const { return fd_ >= 0; }

  int32_t firstBlock() const { return firstBlock_; }
  int32_t allocatedEnd() const { return end_; }
  // Data offset of a new zero-filled block of at least size bytes.
  int32_t allocate(uint32_t size);
  void deallocate(int32_t offset);

  // Reads exactly size bytes at offset (fails past the allocated area).
  void read(int64_t offset, void* data, size_t size) const;
  // Reads up to size bytes; the count read (short at the end of the file).
  size_t readSome(int64_t offset, void* data, size_t size) const;
  void write(int64_t offset, const void* data, size_t size);
  // Writes the header and free-space list when they changed.
  void flush();

 private:
  void readHeader(int64_t fileSize);
  void writeHeader();
  void addExtent(int32_t offset, uint32_t size);

  int fd_ = -1;
  int32_t firstBlock_ = -1;
  int32_t end_ = kFirstBlock;
  std::map<int32_t, uint32_t> extents_;  // block offset -> size, ascending
  bool dirty_ = false;
};
