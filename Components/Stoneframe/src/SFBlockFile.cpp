/*
 * Hands out and takes back blocks inside one file, addressed by 32-bit offsets. The header holds
 * the first block's data offset, the end of the allocated area and up to 32 free extents. Opening
 * loads these into memory, where allocate and deallocate change them and set dirty_. Block
 * contents go straight to the file, while the changed header waits for flush or close. A free
 * extent that fits is used before the allocated area grows, and freed neighbours are joined.
 */
#include "SFBlockFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

void putWord(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t getWord(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
  return value;
}

}  // namespace

// Closes the descriptor without flushing, so a changed header must be written by flush or close
// beforehand.
SFBlockFile::~SFBlockFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool SFBlockFile::open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    // Closing may overwrite errno, and the caller is promised the reason fstat failed.
    int saved = errno;
    ::close(fd_);
    fd_ = -1;
    errno = saved;
    return false;
  }
  if (st.st_size == 0) {
    firstBlock_ = -1;
    end_ = kFirstBlock;
    extents_.clear();
    writeHeader();
    return true;
  }
  readHeader(st.st_size);
  return true;
}

void SFBlockFile::close() {
  if (fd_ < 0) return;
  // A failed header write must still give up the descriptor, so it is closed before the exception
  // goes on.
  try {
    flush();
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    throw;
  }
  ::close(fd_);
  fd_ = -1;
}

void SFBlockFile::readHeader(int64_t fileSize) {
  uint8_t header[kFirstBlock];
  if (readSome(0, header, sizeof header) != sizeof header) throw SFStoreError("store header is truncated");
  firstBlock_ = static_cast<int32_t>(getWord(header));
  end_ = static_cast<int32_t>(getWord(header + 4));
  uint32_t listSize = getWord(header + 8);
  if (listSize == 92) throw SFStoreError("store uses an unsupported older free-space list");
  if (listSize != kFreeListSize) throw SFStoreError("store header is not valid");
  const uint8_t* list = header + 12;
  if ((list[0] | (list[1] << 8)) != kFreeListMagic) throw SFStoreError("free-space list is not valid");
  if (end_ < kFirstBlock || end_ % 4 != 0) throw SFStoreError("store header is not valid");
  // Blocks are written before the header that counts them, so a sound store holds its whole
  // allocated area; a larger claim would have new blocks written far past the file's end.
  if (end_ > fileSize) throw SFStoreError("store is truncated");
  // The first block's data can start no earlier than 284, after the header's 280 bytes and the
  // size word; -1 means that no block has been allocated yet.
  if (firstBlock_ != -1 && (firstBlock_ < kFirstBlock + 4 || firstBlock_ >= end_))
    throw SFStoreError("store header is not valid");
  // A 4-byte lead, 32 offsets and 32 sizes come before the count, which puts it at 4 + 8 * 32 =
  // 260.
  uint32_t count = getWord(list + 4 + 8 * kMaxExtents);
  if (count > kMaxExtents) throw SFStoreError("free-space list is not valid");
  extents_.clear();
  // Extents must ascend without overlap, since allocate and deallocate rely on the map holding
  // disjoint areas; touching ones are accepted.
  int64_t previousEnd = kFirstBlock;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t offset = static_cast<int32_t>(getWord(list + 4 + 4 * i));
    uint32_t size = getWord(list + 4 + 4 * kMaxExtents + 4 * i);
    if (offset < previousEnd || size < 4 || size % 4 != 0 || offset % 4 != 0 ||
        static_cast<int64_t>(offset) + size > end_)
      throw SFStoreError("free-space list is not valid");
    extents_[offset] = size;
    previousEnd = static_cast<int64_t>(offset) + size;
  }
  dirty_ = false;
}

// Needs at most 32 extents, which addExtent ensures. dirty_ is cleared after the write, so a
// failed write is tried again by the next flush.
void SFBlockFile::writeHeader() {
  uint8_t header[kFirstBlock] = {};
  putWord(header, static_cast<uint32_t>(firstBlock_));
  putWord(header + 4, static_cast<uint32_t>(end_));
  putWord(header + 8, kFreeListSize);
  uint8_t* list = header + 12;
  list[0] = kFreeListMagic & 0xFF;
  list[1] = kFreeListMagic >> 8;
  int i = 0;
  for (const auto& [offset, size] : extents_) {
    putWord(list + 4 + 4 * i, static_cast<uint32_t>(offset));
    putWord(list + 4 + 4 * kMaxExtents + 4 * i, size);
    ++i;
  }
  putWord(list + 4 + 8 * kMaxExtents, static_cast<uint32_t>(i));
  putWord(list + 8 + 8 * kMaxExtents, 0xFFFFFFFFu);  // no further free-space block
  write(0, header, sizeof header);
  dirty_ = false;
}

void SFBlockFile::flush() {
  if (dirty_) writeHeader();
}

int32_t SFBlockFile::allocate(uint32_t size) {
  if (size > 0x10000000u) throw SFStoreError("block too large");
  // Adds the size word and rounds up to a multiple of four: 5 bytes take 12, and so do 8. The
  // limit above keeps this sum from wrapping.
  uint32_t taken = (size + 4 + 3) & ~3u;
  int32_t at = -1;
  for (auto it = extents_.begin(); it != extents_.end(); ++it) {
    if (it->second < taken) continue;
    at = it->first;
    uint32_t rest = it->second - taken;
    extents_.erase(it);
    // A rest of 4 has room for a size word but no data, so it goes to this block: a 20-byte extent
    // serving 16 gives all 20, and the size word records that.
    if (rest <= 7)
      taken += rest;
    else
      extents_[at + static_cast<int32_t>(taken)] = rest;
    break;
  }
  if (at < 0) {
    if (static_cast<int64_t>(end_) + taken > INT32_MAX) throw SFStoreError("store is full");
    at = end_;
    end_ += static_cast<int32_t>(taken);
  }
  if (firstBlock_ == -1) firstBlock_ = at + 4;
  std::vector<uint8_t> block(taken, 0);
  putWord(block.data(), taken);
  write(at, block.data(), block.size());
  dirty_ = true;
  return at + 4;
}

// The offset must be one that allocate returned, because the four bytes before it are read as the
// block's size. The allocated area does not shrink.
void SFBlockFile::deallocate(int32_t offset) {
  int32_t at = offset - 4;
  if (at < kFirstBlock || at >= end_ || at % 4 != 0) throw SFStoreError("freed block is not valid");
  uint8_t word[4];
  read(at, word, 4);
  uint32_t size = getWord(word);
  if (size < 8 || size % 4 != 0 || static_cast<int64_t>(at) + size > end_)
    throw SFStoreError("freed block is not valid");
  // Extents are disjoint, so the nearest one on either side is enough to find an overlap with the
  // freed block.
  auto next = extents_.lower_bound(at);
  if (next != extents_.end() && next->first < at + static_cast<int64_t>(size))
    throw SFStoreError("freed block is already free");
  if (next != extents_.begin()) {
    auto previous = std::prev(next);
    if (previous->first + static_cast<int64_t>(previous->second) > at)
      throw SFStoreError("freed block is already free");
  }
  addExtent(at, size);
  dirty_ = true;
}

// Joins free neighbours that touch, first the one after, then the one before. With 280..300 and
// 320..340 free, adding 300..320 first gives 300..340, then grows the extent at 280 to 60 bytes.
void SFBlockFile::addExtent(int32_t offset, uint32_t size) {
  auto next = extents_.lower_bound(offset);
  if (next != extents_.end() && next->first == offset + static_cast<int32_t>(size)) {
    size += next->second;
    next = extents_.erase(next);
  }
  if (next != extents_.begin()) {
    auto previous = std::prev(next);
    if (previous->first + static_cast<int32_t>(previous->second) == offset) {
      previous->second += size;
      return;
    }
  }
  extents_[offset] = size;
  if (extents_.size() <= kMaxExtents) return;
  // The list has room for 32 extents: the smallest one is given up (its space stays unused).
  auto smallest = extents_.begin();
  // On equal sizes the lowest offset is dropped; the extent just added may itself be the one.
  for (auto it = extents_.begin(); it != extents_.end(); ++it)
    if (it->second < smallest->second) smallest = it;
  extents_.erase(smallest);
}

// pread may return less than asked, so it is repeated until size bytes or the end of the file are
// reached.
size_t SFBlockFile::readSome(int64_t offset, void* data, size_t size) const {
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd_, static_cast<uint8_t*>(data) + done, size - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw SFStoreError(std::string("store read failed: ") + std::strerror(errno));
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void SFBlockFile::read(int64_t offset, void* data, size_t size) const {
  if (offset < 0 || offset + static_cast<int64_t>(size) > end_) throw SFStoreError("offset outside the store");
  if (readSome(offset, data, size) != size) throw SFStoreError("store is truncated");
}

void SFBlockFile::write(int64_t offset, const void* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd_, static_cast<const uint8_t*>(data) + done, size - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw SFStoreError(std::string("store write failed: ") + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}
