#pragma once
// The portable registry's index: a B-tree in an SFBlockFile from 4-byte keys (compared byte by
// byte) to 32-bit values. Its base record is the file's first block; nodes are 248-byte blocks of
// at most 20 keys and, but for the root, at least 10. Nodes are read on demand and written back by
// flush and close.
#include <array>
#include <cstdint>
#include <functional>
#include <map>

#include "SFBlockFile.h"

class SFDiskBTree {
 public:
  using Key = std::array<uint8_t, 4>;
  static constexpr int kMaxKeys = 20;
  static constexpr int kMinKeys = 10;
  static constexpr uint32_t kBaseRecordSize = 40;
  static constexpr uint32_t kNodeSize = 248;

  // Reads the base record, or makes one in a file that has none.
  explicit SFDiskBTree(SFBlockFile& file);
  SFDiskBTree(const SFDiskBTree&) = delete;
  SFDiskBTree& operator=(const SFDiskBTree&) = delete;

  bool find(const Key& key, int32_t& value);
  // False when the key is there already.
  bool insert(const Key& key, int32_t value);
  // False when the key is not there.
  bool replace(const Key& key, int32_t value);
  bool remove(const Key& key);
  // Every entry in ascending key order.
  void traverse(const std::function<void(const Key&, int32_t)>& visit);
  uint32_t entries() const { return entries_; }
  // Writes the base record and the changed nodes.
  void flush();

 private:
  struct Node {
    uint32_t count = 0;
    std::array<int32_t, kMaxKeys + 1> children;
    std::array<int32_t, kMaxKeys> values{};
    std::array<Key, kMaxKeys> keys{};
    bool dirty = false;
    bool freed = false;
    Node() { children.fill(-1); }
    bool leaf() const { return children[0] == -1; }
  };
  struct Split {
    Key key;
    int32_t value;
    int32_t right;
  };

  Node& node(int32_t offset);
  int32_t newNode();
  void freeNode(int32_t offset);
  bool insertInto(int32_t offset, const Key& key, int32_t value, Split& split, int depth);
  bool removeFrom(int32_t offset, const Key& key, int depth);
  void removeMax(int32_t offset, Key& key, int32_t& value, int depth);
  void fixChild(Node& parent, uint32_t index);
  void visitNode(int32_t offset, const std::function<void(const Key&, int32_t)>& visit, int depth, int64_t& budget);
  void writeBase();

  SFBlockFile& file_;
  int32_t base_;
  int32_t root_ = -1;
  uint32_t entries_ = 0;
  uint32_t flags_ = 1;
  bool baseDirty_ = false;
  std::map<int32_t, Node> cache_;
};
