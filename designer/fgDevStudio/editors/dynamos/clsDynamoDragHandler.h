#pragma once
// Drag and drop of dynamos for the Dynamo Manager's list: a dynamo dragged out offers its page
// tag as plain text and its clipboard document, produced when the target asks for them; a
// dynamo document dropped onto the list is added to the open model. Effects are 0 none, 1 copy
// and 2 move; shift states 1 Shift and 2 Ctrl.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QPointer>

#include "platform/com/comptr.h"

class IEditorsApplication;
class IFADynamo;
class ListView;
class QMimeData;
class clsCFDocument;

class clsDynamoDragHandler final : public QObject {
 public:
  static constexpr int32_t kEffectNone = 0, kEffectCopy = 1, kEffectMove = 2;
  // The state argument of DragOver.
  static constexpr int32_t kEnter = 0, kLeave = 1, kOver = 2;

  explicit clsDynamoDragHandler(IEditorsApplication& application);
  ~clsDynamoDragHandler() override;

  // The list to serve: its drags start here and its drops arrive here.
  void DynamoListView(ListView* list);
  void addDynamosChanged(std::function<void()> handler) { dynamosChanged_.push_back(std::move(handler)); }

  // The effect a drop of the document with that shift state has on this list.
  int32_t DropEffect(clsCFDocument* document, int32_t shift) const;

  // The list's drag events. StartDrag gives the data object of the selected dynamo (none
  // without a selection), whose formats are produced by SetData when a target asks.
  std::unique_ptr<QMimeData> OLEStartDrag(int32_t& allowedEffects);
  void OLESetData(QMimeData& data, int16_t format);
  void OLECompleteDrag(int32_t effect);
  void OLEDragOver(const QMimeData& data, int32_t& effect, int32_t shift, int32_t state);
  void OLEDragDrop(const QMimeData& data, int32_t& effect, int32_t shift);

  bool isDragSource() const { return dragSource_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  platform::ComPtr<IFADynamo> selectedDynamo() const;
  void raiseDynamosChanged();
  void startDrag();

  IEditorsApplication& application_;
  QPointer<ListView> m_rListView;
  bool dragSource_ = false;
  int16_t requestedFormat_ = 0;
  // The document and password of the dynamo being dragged out, for a move within this designer.
  std::u16string draggedOut_;
  std::unique_ptr<clsCFDocument> draggedDocument_;
  std::vector<std::function<void()>> dynamosChanged_;
  QPoint pressedAt_;
  bool pressed_ = false;
};
