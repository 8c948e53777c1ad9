// The image lists of every window of the process.
#include "platform/imagelist.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <map>
#include <vector>

#include "platform/window.h"

namespace platform {

namespace {

// The two vectors run in parallel: keys[i] belongs to images[i], and an image without a key has an
// empty string there. Code that adds or removes in one must do the same in the other.
struct ListState {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<QImage> images;
  std::vector<std::string> keys;
};

// Far from the window handles, so a list handle passed where a window is wanted names nothing.
constexpr ImageListHandle kFirstHandle = 0x7A000001;
// The counter only rises, so the handle of a destroyed list is not handed out again to a new one.
ImageListHandle g_nextHandle = kFirstHandle;

std::map<ImageListHandle, ListState>& lists() {
  static std::map<ImageListHandle, ListState> all;
  return all;
}

// The pointer stays good while other lists come and go, because a std::map does not move its
// entries. It ends when this list is destroyed.
ListState* stateOf(ImageListHandle list) {
  auto found = lists().find(list);
  return found == lists().end() ? nullptr : &found->second;
}

// The comparison goes through QString so that case is ignored beyond ASCII too: "Open" and "OPEN"
// are the same key.
bool sameKey(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// A null state is accepted and counts as invalid, so callers can pass the result of stateOf
// straight in.
bool validIndex(const ListState* state, int32_t index) {
  return state != nullptr && index >= 0 && index < static_cast<int32_t>(state->images.size());
}

}  // namespace

ImageListHandle imageListCreate(int32_t width, int32_t height) {
  if (width < 1 || height < 1) return 0;
  const ImageListHandle handle = g_nextHandle++;
  lists()[handle] = ListState{width, height, {}, {}};
  return handle;
}

bool imageListDestroy(ImageListHandle list) { return lists().erase(list) == 1; }

bool isImageList(ImageListHandle list) { return stateOf(list) != nullptr; }

// The result is the index of the new image, or -1 for an unknown list, a null image or a key
// already in use. Images without a key may be added freely.
int32_t imageListAdd(ImageListHandle list, const QImage& image, const std::string& key) {
  ListState* state = stateOf(list);
  if (state == nullptr || image.isNull()) return -1;
  if (!key.empty() && imageListIndexOfKey(list, key) >= 0) return -1;
  // One common format with alpha lets imageListDraw paint on a copy of a stored image whatever
  // format it came in.
  QImage kept = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The list's size wins and proportions are not kept: a 32 by 16 image in a 16 by 16 list is
  // squeezed to half its width.
  if (kept.width() != state->width || kept.height() != state->height) {
    kept = kept.scaled(state->width, state->height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  state->images.push_back(std::move(kept));
  state->keys.push_back(key);
  return static_cast<int32_t>(state->images.size()) - 1;
}

bool imageListRemove(ImageListHandle list, int32_t index) {
  ListState* state = stateOf(list);
  if (!validIndex(state, index)) return false;
  // Later images move down by one, so after removing index 1 the image that was at 2 is found at
  // 1.
  state->images.erase(state->images.begin() + index);
  state->keys.erase(state->keys.begin() + index);
  return true;
}

bool imageListClear(ImageListHandle list) {
  ListState* state = stateOf(list);
  if (state == nullptr) return false;
  state->images.clear();
  state->keys.clear();
  return true;
}

int32_t imageListCount(ImageListHandle list) {
  const ListState* state = stateOf(list);
  return state == nullptr ? 0 : static_cast<int32_t>(state->images.size());
}

// The pointer leads into the list's own storage. Adding to, removing from, clearing or destroying
// the list can invalidate it, so it should be used at once and not kept.
const QImage* imageListImage(ImageListHandle list, int32_t index) {
  const ListState* state = stateOf(list);
  return validIndex(state, index) ? &state->images[static_cast<size_t>(index)] : nullptr;
}

std::string imageListKey(ImageListHandle list, int32_t index) {
  const ListState* state = stateOf(list);
  return validIndex(state, index) ? state->keys[static_cast<size_t>(index)] : std::string();
}

// An empty key finds nothing, because it marks images that have no key. The search is linear and
// ignores case.
int32_t imageListIndexOfKey(ImageListHandle list, const std::string& key) {
  const ListState* state = stateOf(list);
  if (state == nullptr || key.empty()) return -1;
  for (size_t i = 0; i < state->keys.size(); ++i) {
    if (sameKey(state->keys[i], key)) return static_cast<int32_t>(i);
  }
  return -1;
}

bool imageListIconSize(ImageListHandle list, int32_t& width, int32_t& height) {
  const ListState* state = stateOf(list);
  if (state == nullptr) return false;
  width = state->width;
  height = state->height;
  return true;
}

bool imageListDraw(ImageListHandle list, int32_t index, QPainter& painter, int32_t x, int32_t y, bool selected) {
  const QImage* image = imageListImage(list, index);
  if (image == nullptr) return false;
  if (!selected) {
    painter.drawImage(x, y, *image);
    return true;
  }
  // QImage shares its pixels until one copy is written to, so painting here leaves the stored
  // image as it was.
  QImage blended = *image;
  QPainter blend(&blended);
  // SourceAtop keeps the image's own alpha: the highlight colours only where the image has pixels,
  // and transparent parts stay transparent.
  blend.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  const uint32_t rgb = sysColor(COLOR_HIGHLIGHT);
  // System colours hold red in the low byte, so 0xFF9933 unpacks to red 0x33, green 0x99 and blue
  // 0xFF. An alpha of 128 mixes in about half of the highlight.
  blend.fillRect(blended.rect(), QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF, 128));
  // Painting on the copy has to finish before the copy is drawn as an image.
  blend.end();
  painter.drawImage(x, y, blended);
  return true;
}

}  // namespace platform
