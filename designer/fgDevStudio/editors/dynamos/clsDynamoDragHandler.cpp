/*
 * Serves both ends of drag and drop for one list, with eventFilter turning the viewport's Qt
 * events into OLE-style calls. An outgoing drag runs from startDrag through OLEStartDrag, which
 * sets dragSource_ and remembers the password under the document's text; OLESetData makes a format
 * when a target reads it, and OLECompleteDrag clears that state and removes the dynamo after a
 * move. An incoming drag has its document read on entry, weighed by DropEffect on each move and
 * read again on the drop. Both ends can be this same object, so a drop here runs while dragSource_
 * is still set.
 */
#include "editors/dynamos/clsDynamoDragHandler.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include "FGAUTOMODELLib.h"
#include "editors/IEditorsApplication.h"
#include "editors/dynamos/modDynamoPasswords.h"
#include "editors/dynamos/modDynamos.h"
#include "forms/controls/ListView.h"
#include "platform/clipboard.h"
#include "shell/clsCFDocument.h"
#include "shell/clsCustomClipboard.h"
#include "shell/modAutomation.h"
#include "shell/modCF.h"
#include "shell/modGlobal.h"
#include "shell/modUtility.h"

using platform::ComPtr;

namespace {

constexpr int32_t kShiftBit = 1, kCtrlBit = 2;

// Registered clipboard formats start at 0xC000 and so are negative in an int16_t; the cast gives
// the number back, for example -16384 becomes 49152.
uint16_t unsignedId(int16_t format) { return static_cast<uint16_t>(format); }

// Null means that no bytes could be taken. Whether the text describes a dynamo is left to
// DropEffect.
std::unique_ptr<clsCFDocument> documentOf(const QMimeData& data) {
  const std::optional<platform::clipboard::Bytes> bytes =
      platform::clipboard::takeData(data, unsignedId(modGlobal::gCF_FGW()));
  if (!bytes) return nullptr;
  auto document = std::make_unique<clsCFDocument>();
  document->XML(clsCFDocument::TextOfBytes(*bytes));
  return document;
}

bool offersDocument(const QMimeData& data) {
  const int16_t format = modGlobal::gCF_FGW();
  // Format 0 counts as no format, so the data is not even asked for it.
  return format != 0 && platform::clipboard::hasData(data, unsignedId(format));
}

int32_t shiftOf(Qt::KeyboardModifiers modifiers) {
  return (modifiers.testFlag(Qt::ShiftModifier) ? kShiftBit : 0) | (modifiers.testFlag(Qt::ControlModifier) ? kCtrlBit : 0);
}

// The data of a drag out of the list: its two formats are declared at the start and made when
// a target reads them.
class DynamoDragData final : public QMimeData {
 public:
  explicit DynamoDragData(clsDynamoDragHandler& handler) : handler_(handler) {
    for (int16_t format : {clsCustomClipboard::CF_TEXT, modGlobal::gCF_FGW()}) {
      const std::string type = platform::clipboard::mimeType(unsignedId(format));
      // A format without a MIME type is left out and so is neither declared nor served.
      if (!type.empty()) types_.push_back({QString::fromStdString(type), format});
    }
  }
  QStringList formats() const override {
    QStringList list;
    for (const auto& [type, format] : types_) list << type;
    return list;
  }
  bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

 protected:
  // Makes the data anew on each read by asking the handler, which uses the list's selection of
  // that moment. Only a reference to the handler is held, so it must outlive this object.
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    for (const auto& [declared, format] : types_) {
      if (declared != mimeType) continue;
      QMimeData made;
      handler_.OLESetData(made, format);
      // A reader that asks for a QString gets decoded text; the others get the raw bytes.
      if (format == clsCustomClipboard::CF_TEXT && type.id() == QMetaType::QString) return made.text();
      return made.data(mimeType);
    }
    return QMimeData::retrieveData(mimeType, type);
  }

 private:
  clsDynamoDragHandler& handler_;
  std::vector<std::pair<QString, int16_t>> types_;
};

}  // namespace

clsDynamoDragHandler::clsDynamoDragHandler(IEditorsApplication& application) : application_(application) {}

clsDynamoDragHandler::~clsDynamoDragHandler() {
  // The list may be destroyed before the handler; the QPointer is null then and there is no filter
  // to take off.
  if (m_rListView) m_rListView->viewport()->removeEventFilter(this);
}

void clsDynamoDragHandler::DynamoListView(ListView* list) {
  // The former list is let go first, so setting another list leaves no filter behind on the old
  // one. A null list only detaches.
  if (m_rListView) m_rListView->viewport()->removeEventFilter(this);
  m_rListView = list;
  if (!list) return;
  list->setAcceptDrops(true);
  list->viewport()->setAcceptDrops(true);
  list->viewport()->installEventFilter(this);
}

// From elsewhere a drop copies, or moves with Shift. On the list where the drag began only Ctrl
// has an effect, a copy, so a plain drop does not move a dynamo onto itself. With both keys down
// (3) the result is a move from elsewhere and a copy from this list.
int32_t clsDynamoDragHandler::DropEffect(clsCFDocument* document, int32_t shift) const {
  if (document == nullptr || document->ObjectName() != "DYNAMO") return kEffectNone;
  if (!dragSource_) return (shift & kShiftBit) != 0 ? kEffectMove : kEffectCopy;
  return (shift & kCtrlBit) != 0 ? kEffectCopy : kEffectNone;
}

// The item's text is the key for the lookup, so the list must show the dynamos under the names
// that modDynamos::Item finds. Without a list or a selection the result is null.
ComPtr<IFADynamo> clsDynamoDragHandler::selectedDynamo() const {
  ComPtr<IFADynamo> dynamo;
  ListItem* item = m_rListView ? m_rListView->SelectedItem() : nullptr;
  if (item == nullptr) return dynamo;
  return modDynamos::Item(*modDynamos::Dynamos(application_).get(), item->Text());
}

std::unique_ptr<QMimeData> clsDynamoDragHandler::OLEStartDrag(int32_t& allowedEffects) {
  ComPtr<IFADynamo> dynamo = selectedDynamo();
  if (!dynamo) return nullptr;
  // From here to OLECompleteDrag a drop on this list counts as its own. The null return above
  // comes before the flag is set, so startDrag may then skip OLECompleteDrag.
  dragSource_ = true;
  requestedFormat_ = 0;
  // A move within this designer finds the password again by the document.
  draggedOut_ = clsCFDocument::TextOfBytes(modCF::DynamoClipboardData(*dynamo.get(), modGlobal::gCF_FGW()));
  // The document's text is the key: OLEDragDrop asks for the password with the XML of the document
  // it received.
  modDynamoPasswords::Remember(draggedOut_, modAutomation::ReadText(dynamo.get(), &IFADynamo::get_Password));
  allowedEffects = kEffectCopy | kEffectMove;
  return std::make_unique<DynamoDragData>(*this);
}

void clsDynamoDragHandler::OLESetData(QMimeData& data, int16_t format) {
  if (format != clsCustomClipboard::CF_TEXT && format != modGlobal::gCF_FGW()) return;
  // Only the last format read is kept, and OLECompleteDrag judges a move by it.
  requestedFormat_ = format;
  ComPtr<IFADynamo> dynamo = selectedDynamo();
  if (!dynamo) return;
  platform::clipboard::putData(data, unsignedId(format), modCF::DynamoClipboardData(*dynamo.get(), format));
}

void clsDynamoDragHandler::OLECompleteDrag(int32_t effect) {
  // A target that took the plain text never removes the dynamo.
  if (requestedFormat_ == clsCustomClipboard::CF_TEXT) effect &= ~kEffectMove;
  // Only a pure move removes: effect 2 does, while 3, with the copy bit, leaves the dynamo in
  // place.
  const bool remove = effect == kEffectMove && dragSource_;
  ListItem* item = m_rListView ? m_rListView->SelectedItem() : nullptr;
  // The reset stands before the early return, so a cancelled drag also ends the source state and
  // has its password entry forgotten.
  dragSource_ = false;
  requestedFormat_ = 0;
  modDynamoPasswords::Forget(draggedOut_);
  draggedOut_.clear();
  if (!remove || item == nullptr) return;
  modDynamos::Remove(*modDynamos::Dynamos(application_).get(), item->Text());
  raiseDynamosChanged();
}

// The document is read on entry and kept, so the frequent moves only weigh the shift state again.
// After a leave or a refused entry the kept document is null and DropEffect gives none.
void clsDynamoDragHandler::OLEDragOver(const QMimeData& data, int32_t& effect, int32_t shift, int32_t state) {
  if (state == kLeave) {
    draggedDocument_.reset();
    effect = kEffectNone;
    return;
  }
  if (state == kEnter) {
    draggedDocument_.reset();
    if (!offersDocument(data)) {
      effect = kEffectNone;
      return;
    }
    draggedDocument_ = documentOf(data);
  }
  effect = DropEffect(draggedDocument_.get(), shift);
}

void clsDynamoDragHandler::OLEDragDrop(const QMimeData& data, int32_t& effect, int32_t shift) {
  draggedDocument_.reset();
  if (!offersDocument(data)) {
    effect = kEffectNone;
    return;
  }
  // The data is read again instead of using the entry's document, so a drop does not depend on an
  // earlier OLEDragOver.
  std::unique_ptr<clsCFDocument> document = documentOf(data);
  effect = DropEffect(document.get(), shift);
  if (effect == kEffectNone) return;
  ComPtr<IFADynamo> added = modCF::PasteDynamo(document.get());
  // Without a new dynamo the source must not take the drop for a move and delete its own.
  if (!added) {
    effect = kEffectNone;
    return;
  }
  // Only a move within this designer carries the password over; a copy starts without one.
  if (effect == kEffectMove) {
    // Without a remembered password the new dynamo stays as PasteDynamo made it.
    if (std::optional<std::string> password = modDynamoPasswords::Take(document->XML()))
      modAutomation::WriteText(added.get(), &IFADynamo::put_Password, *password);
  }
  // The handlers run before the selection, so one that refills the list has done so when the new
  // name is looked for.
  raiseDynamosChanged();
  if (m_rListView) modUtility::SelectListItem(*m_rListView, modAutomation::ReadText(added.get(), &IFADynamo::get_Name));
}

void clsDynamoDragHandler::raiseDynamosChanged() {
  // The loop runs over a copy, so a handler may add another without disturbing it; the added one
  // is first called at the next change.
  const std::vector<std::function<void()>> handlers = dynamosChanged_;
  for (const auto& handler : handlers) handler();
}

void clsDynamoDragHandler::startDrag() {
  int32_t allowed = kEffectNone;
  std::unique_ptr<QMimeData> data = OLEStartDrag(allowed);
  if (!data) return;
  // The QDrag takes over the data object and Qt deletes the drag itself, so neither is deleted
  // here.
  auto* drag = new QDrag(m_rListView.data());
  drag->setMimeData(data.release());
  const Qt::DropAction done = drag->exec(Qt::DropActions(allowed), Qt::CopyAction);
  // The effect numbers equal Qt::CopyAction (1) and Qt::MoveAction (2), which lets them be cast
  // both ways. The mask drops other bits, such as LinkAction (4).
  OLECompleteDrag(static_cast<int32_t>(done) & (kEffectCopy | kEffectMove));
}

bool clsDynamoDragHandler::eventFilter(QObject* watched, QEvent* event) {
  if (!m_rListView || watched != m_rListView->viewport()) return false;
  try {
    switch (event->type()) {
      // The press is noted and passed on, so the list can do its own selecting before a drag reads
      // the selection.
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        pressed_ = mouse->button() == Qt::LeftButton;
        pressedAt_ = mouse->position().toPoint();
        return false;
      }
      case QEvent::MouseButtonRelease:
        pressed_ = false;
        return false;
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressed_ || !mouse->buttons().testFlag(Qt::LeftButton)) return false;
        // The distance is the sum of both directions: with a start distance of 10, 6 right and 3
        // down is not yet a drag, 6 and 4 is.
        if ((mouse->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
          return false;
        // Cleared before the drag, because exec runs until the drop and the button's release may
        // not arrive here.
        pressed_ = false;
        startDrag();
        return true;
      }
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        int32_t effect = kEffectNone;
        OLEDragOver(*drag->mimeData(), effect, shiftOf(drag->modifiers()),
                    event->type() == QEvent::DragEnter ? kEnter : kOver);
        if (effect == kEffectNone) {
          // An entry refused now still gets its moves, so a key pressed later can change it.
          if (event->type() == QEvent::DragEnter) drag->acceptProposedAction();
          drag->setDropAction(Qt::IgnoreAction);
          if (event->type() == QEvent::DragMove) drag->ignore();
        } else {
          drag->setDropAction(static_cast<Qt::DropAction>(effect));
          drag->accept();
        }
        return true;
      }
      case QEvent::DragLeave: {
        int32_t effect = kEffectNone;
        // A leave event carries no data; the empty object is not read in the kLeave branch.
        OLEDragOver(QMimeData(), effect, 0, kLeave);
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        int32_t effect = kEffectNone;
        OLEDragDrop(*drop->mimeData(), effect, shiftOf(drop->modifiers()));
        drop->setDropAction(effect == kEffectNone ? Qt::IgnoreAction : static_cast<Qt::DropAction>(effect));
        if (effect == kEffectNone) drop->ignore(); else drop->accept();
        return true;
      }
      default:
        return false;
    }
  } catch (const std::exception&) {
    // The handler shows nothing of its own; the drag ends as refused.
    return true;
  }
}
