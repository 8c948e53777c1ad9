/*
 * Keeps a B-tree of 4-byte keys and 32-bit values in the blocks of an SFBlockFile. A base record
 * in the file's first block names the root and counts the entries. Nodes are loaded into a cache,
 * changed there and marked dirty; flush writes them back, then the base record. Nodes hold at most
 * 20 keys, and apart from the root at least 10: insertion splits full nodes and removal refills
 * short ones on the way back up. Links that cannot belong to a sound tree raise SFStoreError.
 */
#include "SFDiskBTree.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Deeper than any tree a 2 GB file can hold; a deeper walk means a damaged index.
constexpr int kMaxDepth = 16;

void putWord(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t getWord(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
  return value;
}

// Orders keys as four unsigned bytes, the first one weighing most.
bool less(const SFDiskBTree::Key& a, const SFDiskBTree::Key& b) { return std::memcmp(a.data(), b.data(), 4) < 0; }

[[noreturn]] void damaged() { throw SFStoreError("index is damaged"); }

}  // namespace

// In a file without blocks the base record is the first allocation, which is how a later open
// finds it through firstBlock(). The file must be open and must outlive the tree, which refers to
// it.
SFDiskBTree::SFDiskBTree(SFBlockFile& file) : file_(file), base_(file.firstBlock()) {
  if (base_ == -1) {
    base_ = file_.allocate(kBaseRecordSize);
    writeBase();
    return;
  }
  uint8_t base[kBaseRecordSize];
  file_.read(base_, base, sizeof base);
  root_ = static_cast<int32_t>(getWord(base));
  entries_ = getWord(base + 12);
  flags_ = getWord(base + 36);
  if (getWord(base + 8) != 512 || getWord(base + 16) != 4 || getWord(base + 20) != 10)
    throw SFStoreError("index base record is not valid");
  if (root_ != -1 && (root_ < SFBlockFile::kFirstBlock + 4 || root_ >= file_.allocatedEnd()))
    throw SFStoreError("index base record is not valid");
}

void SFDiskBTree::writeBase() {
  uint8_t base[kBaseRecordSize];
  putWord(base, static_cast<uint32_t>(root_));
  putWord(base + 4, 0xFFFFFFFFu);  // the user's spare location
  putWord(base + 8, 512);          // version
  putWord(base + 12, entries_);
  putWord(base + 16, 4);  // key length
  putWord(base + 20, kMinKeys);
  putWord(base + 24, kMinKeys);
  putWord(base + 28, 0xFFFFFFFFu);
  putWord(base + 32, 0);
  putWord(base + 36, flags_);
  file_.write(base_, base, sizeof base);
  baseDirty_ = false;
}

// Loads a node at its first use and then serves the cached copy, so changes are seen at once.
// Callers hold several of these references together, so loading another node must not move the
// cached ones.
SFDiskBTree::Node& SFDiskBTree::node(int32_t offset) {
  auto found = cache_.find(offset);
  if (found != cache_.end()) {
    if (found->second.freed) damaged();
    return found->second;
  }
  if (offset < SFBlockFile::kFirstBlock + 4 || offset >= file_.allocatedEnd()) damaged();
  uint8_t raw[kNodeSize];
  file_.read(offset, raw, sizeof raw);
  Node n;
  n.count = getWord(raw);
  if (n.count > kMaxKeys) damaged();
  // After the count come 21 children, then 20 values from byte 88 and 20 keys from byte 168.
  for (int i = 0; i <= kMaxKeys; ++i) n.children[i] = static_cast<int32_t>(getWord(raw + 4 + 4 * i));
  for (int i = 0; i < kMaxKeys; ++i) n.values[i] = static_cast<int32_t>(getWord(raw + 88 + 4 * i));
  for (int i = 0; i < kMaxKeys; ++i) std::memcpy(n.keys[i].data(), raw + 168 + 4 * i, 4);
  // Among the slots in use a leaf has no child and an inner node has no gap; slots past the count
  // are not checked.
  for (uint32_t i = 0; i <= n.count; ++i) {
    if (n.leaf() != (n.children[i] == -1)) damaged();
    if (n.children[i] == offset) damaged();
  }
  if (!n.leaf() && n.count == 0) damaged();
  return cache_.emplace(offset, n).first->second;
}

int32_t SFDiskBTree::newNode() {
  int32_t offset = file_.allocate(kNodeSize);
  Node& n = cache_[offset];
  // The file may hand out an offset freed earlier, whose cached entry is still marked. The reset
  // clears the mark, or node() would refuse the new node.
  n = Node();
  n.dirty = true;
  return offset;
}

void SFDiskBTree::freeNode(int32_t offset) {
  // The cache keeps the entry, marked, so that no reference to it dangles.
  node(offset).freed = true;
  file_.deallocate(offset);
}

bool SFDiskBTree::find(const Key& key, int32_t& value) {
  int32_t offset = root_;
  for (int depth = 0; offset != -1; ++depth) {
    if (depth > kMaxDepth) damaged();
    Node& n = node(offset);
    // Stops at the first key not less than the wanted one, which is either the match or shows the
    // child to enter: with keys 10 and 20, key 15 leads to children[1].
    uint32_t i = 0;
    while (i < n.count && less(n.keys[i], key)) ++i;
    if (i < n.count && n.keys[i] == key) {
      value = n.values[i];
      return true;
    }
    offset = n.leaf() ? -1 : n.children[i];
  }
  return false;
}

bool SFDiskBTree::replace(const Key& key, int32_t value) {
  int32_t offset = root_;
  for (int depth = 0; offset != -1; ++depth) {
    if (depth > kMaxDepth) damaged();
    Node& n = node(offset);
    uint32_t i = 0;
    while (i < n.count && less(n.keys[i], key)) ++i;
    if (i < n.count && n.keys[i] == key) {
      n.values[i] = value;
      n.dirty = true;
      return true;
    }
    offset = n.leaf() ? -1 : n.children[i];
  }
  return false;
}

bool SFDiskBTree::insert(const Key& key, int32_t value) {
  int32_t existing;
  // Rules out duplicates first, so insertInto need not look for them and the tree is unchanged
  // when false is returned.
  if (find(key, existing)) return false;
  if (root_ == -1) {
    root_ = newNode();
    Node& n = node(root_);
    n.count = 1;
    n.keys[0] = key;
    n.values[0] = value;
  } else {
    Split split{};
    if (insertInto(root_, key, value, split, 0)) {
      // The old root has split, so a new root with a single entry goes above both halves and the
      // tree gains one level.
      int32_t top = newNode();
      Node& n = node(top);
      n.count = 1;
      n.keys[0] = split.key;
      n.values[0] = split.value;
      n.children[0] = root_;
      n.children[1] = split.right;
      root_ = top;
    }
  }
  ++entries_;
  baseDirty_ = true;
  return true;
}

// Adds the entry in a leaf and passes splits upward. True means this node was split, and split
// then holds the middle entry and the new right node that the caller must take in.
bool SFDiskBTree::insertInto(int32_t offset, const Key& key, int32_t value, Split& split, int depth) {
  if (depth > kMaxDepth) damaged();
  uint32_t i = 0;
  bool leaf;
  {
    Node& n = node(offset);
    while (i < n.count && less(n.keys[i], key)) ++i;
    leaf = n.leaf();
  }
  Key addKey = key;
  int32_t addValue = value;
  int32_t addRight = -1;
  if (!leaf) {
    Split below{};
    if (!insertInto(node(offset).children[i], key, value, below, depth + 1)) return false;
    addKey = below.key;
    addValue = below.value;
    addRight = below.right;
  }
  Node& n = node(offset);
  std::vector<Key> keys(n.keys.begin(), n.keys.begin() + n.count);
  std::vector<int32_t> values(n.values.begin(), n.values.begin() + n.count);
  std::vector<int32_t> children(n.children.begin(), n.children.begin() + n.count + 1);
  keys.insert(keys.begin() + i, addKey);
  values.insert(values.begin() + i, addValue);
  // The child that split stays at i, so its new right half goes directly after it, with the
  // separator between them at keys[i].
  children.insert(children.begin() + i + 1, addRight);
  n.dirty = true;
  if (keys.size() <= kMaxKeys) {
    n.count = static_cast<uint32_t>(keys.size());
    std::copy(keys.begin(), keys.end(), n.keys.begin());
    std::copy(values.begin(), values.end(), n.values.begin());
    std::copy(children.begin(), children.end(), n.children.begin());
    return false;
  }
  // 21 keys: ten stay, the middle one goes up, ten move to a new right node.
  int32_t rightOffset = newNode();
  Node& left = node(offset);
  Node& right = node(rightOffset);
  left = Node();
  left.dirty = true;
  left.count = kMinKeys;
  right.count = kMinKeys;
  for (int k = 0; k < kMinKeys; ++k) {
    left.keys[k] = keys[k];
    left.values[k] = values[k];
    right.keys[k] = keys[kMinKeys + 1 + k];
    right.values[k] = values[kMinKeys + 1 + k];
  }
  // The 22 children divide evenly: 0 to 10 stay with keys 0 to 9, and 11 to 21 go with keys 11 to
  // 20.
  for (int k = 0; k <= kMinKeys; ++k) {
    left.children[k] = children[k];
    right.children[k] = children[kMinKeys + 1 + k];
  }
  split.key = keys[kMinKeys];
  split.value = values[kMinKeys];
  split.right = rightOffset;
  return true;
}

bool SFDiskBTree::remove(const Key& key) {
  if (root_ == -1) return false;
  if (!removeFrom(root_, key, 0)) return false;
  --entries_;
  baseDirty_ = true;
  Node& top = node(root_);
  // A merge below can leave the root without entries. Its one child then becomes the root, or the
  // tree is empty if the root was a leaf.
  if (top.count == 0) {
    int32_t old = root_;
    root_ = top.leaf() ? -1 : top.children[0];
    freeNode(old);
  }
  return true;
}

bool SFDiskBTree::removeFrom(int32_t offset, const Key& key, int depth) {
  if (depth > kMaxDepth) damaged();
  Node& n = node(offset);
  uint32_t i = 0;
  while (i < n.count && less(n.keys[i], key)) ++i;
  if (i < n.count && n.keys[i] == key) {
    n.dirty = true;
    if (n.leaf()) {
      for (uint32_t k = i; k + 1 < n.count; ++k) {
        n.keys[k] = n.keys[k + 1];
        n.values[k] = n.values[k + 1];
      }
      --n.count;
      return true;
    }
    // An inner entry is replaced by the greatest entry of its left subtree.
    removeMax(n.children[i], n.keys[i], n.values[i], depth + 1);
    fixChild(n, i);
    return true;
  }
  if (n.leaf()) return false;
  if (!removeFrom(n.children[i], key, depth + 1)) return false;
  // Refilling after the recursion returns lets a shortage caused by a merge below be repaired one
  // level further up.
  fixChild(n, i);
  return true;
}

void SFDiskBTree::removeMax(int32_t offset, Key& key, int32_t& value, int depth) {
  if (depth > kMaxDepth) damaged();
  Node& n = node(offset);
  if (n.count == 0) damaged();
  n.dirty = true;
  if (n.leaf()) {
    --n.count;
    key = n.keys[n.count];
    value = n.values[n.count];
    return;
  }
  removeMax(n.children[n.count], key, value, depth + 1);
  fixChild(n, n.count);
}

// Brings child i back to ten keys after a removal: it borrows from the left sibling, else from the
// right, else merges. A sibling lends only when it has more than ten, so it does not fall short
// itself.
void SFDiskBTree::fixChild(Node& parent, uint32_t i) {
  Node& child = node(parent.children[i]);
  if (child.count >= kMinKeys) return;
  parent.dirty = true;
  child.dirty = true;
  if (i > 0) {
    Node& left = node(parent.children[i - 1]);
    if (&left == &child) damaged();
    if (left.count > kMinKeys) {
      for (uint32_t k = child.count; k > 0; --k) {
        child.keys[k] = child.keys[k - 1];
        child.values[k] = child.values[k - 1];
      }
      for (uint32_t k = child.count + 1; k > 0; --k) child.children[k] = child.children[k - 1];
      // The separator comes down and the left's last entry takes its place, which keeps the key
      // order; the left's last subtree moves along.
      child.keys[0] = parent.keys[i - 1];
      child.values[0] = parent.values[i - 1];
      child.children[0] = left.children[left.count];
      ++child.count;
      --left.count;
      parent.keys[i - 1] = left.keys[left.count];
      parent.values[i - 1] = left.values[left.count];
      left.children[left.count + 1] = -1;
      left.dirty = true;
      return;
    }
  }
  if (i < parent.count) {
    Node& right = node(parent.children[i + 1]);
    if (&right == &child) damaged();
    if (right.count > kMinKeys) {
      // The mirror case: the separator joins the end of the child, and the right's first entry
      // replaces it.
      child.keys[child.count] = parent.keys[i];
      child.values[child.count] = parent.values[i];
      child.children[child.count + 1] = right.children[0];
      ++child.count;
      parent.keys[i] = right.keys[0];
      parent.values[i] = right.values[0];
      for (uint32_t k = 0; k + 1 < right.count; ++k) {
        right.keys[k] = right.keys[k + 1];
        right.values[k] = right.values[k + 1];
      }
      for (uint32_t k = 0; k < right.count; ++k) right.children[k] = right.children[k + 1];
      right.children[right.count] = -1;
      --right.count;
      right.dirty = true;
      return;
    }
  }
  // Merge the pair around separator s: the left node takes the separator and the right's entries.
  uint32_t s = i > 0 ? i - 1 : i;
  // For i = 0 the pair is children 0 and 1, for i = 3 children 2 and 3. A parent without entries
  // has no pair.
  if (s >= parent.count) damaged();
  int32_t rightOffset = parent.children[s + 1];
  Node& left = node(parent.children[s]);
  Node& right = node(rightOffset);
  // A child with 9 keys, a sibling with 10 and the separator just fill a node with 20.
  if (&left == &right || left.count + right.count + 1 > kMaxKeys) damaged();
  left.keys[left.count] = parent.keys[s];
  left.values[left.count] = parent.values[s];
  for (uint32_t k = 0; k < right.count; ++k) {
    left.keys[left.count + 1 + k] = right.keys[k];
    left.values[left.count + 1 + k] = right.values[k];
  }
  for (uint32_t k = 0; k <= right.count; ++k) left.children[left.count + 1 + k] = right.children[k];
  left.count += right.count + 1;
  left.dirty = true;
  for (uint32_t k = s; k + 1 < parent.count; ++k) {
    parent.keys[k] = parent.keys[k + 1];
    parent.values[k] = parent.values[k + 1];
    parent.children[k + 1] = parent.children[k + 2];
  }
  parent.children[parent.count] = -1;
  --parent.count;
  freeNode(rightOffset);
}

void SFDiskBTree::traverse(const std::function<void(const Key&, int32_t)>& visit) {
  // A sound tree has fewer nodes than the file has node-sized blocks.
  int64_t budget = file_.allocatedEnd() / (kNodeSize + 4) + 1;
  if (root_ != -1) visitNode(root_, visit, 0, budget);
}

// Visits in key order: subtree i comes before entry i, and the last turn takes the subtree after
// the last entry. The budget is shared by the whole walk, so links that reach nodes repeatedly use
// it up.
void SFDiskBTree::visitNode(int32_t offset, const std::function<void(const Key&, int32_t)>& visit, int depth,
                            int64_t& budget) {
  if (depth > kMaxDepth || --budget < 0) damaged();
  // Copied: the visitor may read the file, and a damaged tree may share nodes.
  Node n = node(offset);
  for (uint32_t i = 0; i <= n.count; ++i) {
    if (!n.leaf()) visitNode(n.children[i], visit, depth + 1, budget);
    if (i < n.count) visit(n.keys[i], n.values[i]);
  }
}

// Nodes go before the base record, so a new root is written before the record names it. The block
// file's header is not written here and needs that file's own flush or close.
void SFDiskBTree::flush() {
  for (auto& [offset, n] : cache_) {
    // A freed node's block may since have been handed out for something else, so it must not be
    // written.
    if (!n.dirty || n.freed) continue;
    // Slots past the count are written blank, so equal trees give equal bytes.
    for (uint32_t i = n.count; i < kMaxKeys; ++i) {
      n.keys[i] = Key{};
      n.values[i] = 0;
    }
    for (uint32_t i = n.leaf() ? 0 : n.count + 1; i <= kMaxKeys; ++i) n.children[i] = -1;
    uint8_t raw[kNodeSize];
    putWord(raw, n.count);
    for (int i = 0; i <= kMaxKeys; ++i) putWord(raw + 4 + 4 * i, static_cast<uint32_t>(n.children[i]));
    for (int i = 0; i < kMaxKeys; ++i) putWord(raw + 88 + 4 * i, static_cast<uint32_t>(n.values[i]));
    for (int i = 0; i < kMaxKeys; ++i) std::memcpy(raw + 168 + 4 * i, n.keys[i].data(), 4);
    file_.write(offset, raw, sizeof raw);
    n.dirty = false;
  }
  if (baseDirty_) writeBase();
}
