#include "forms/controls/RichTextBox.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "forms/controls/ClassProcedure.h"
#include "forms/controls/EventMasks.h"

namespace {

// The document's paragraph separators and line breaks as LF, and LF as CR LF.
QString withCrLf(QString text) {
  // Both separators must become LF before the last replacement, which expands LF only.
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return text;
}

QString withoutCrLf(const std::string& text) {
  QString plain = QString::fromStdString(text);
  // The pair goes first, or each CR LF would become two breaks. "a\r\nb\rc" turns into "a\nb\nc",
  // so a lone CR reads back as CR LF.
  plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return plain;
}

// Digits, underscores and accented letters end a word.
bool isWordLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Red sits in the low byte: red 255, green 128, blue 0 gives 0x0080FF.
int32_t rgbOf(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

}  // namespace

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  // No paragraph is split to fit the width, so EM_LINEINDEX can take block numbers for line
  // numbers.
  setLineWrapMode(QTextEdit::NoWrap);
  // The forms open their own menus from MouseUp.
  setContextMenuPolicy(Qt::NoContextMenu);
  // Qt emits textChanged for formatting as well, so setSelColor and setSelBold can also reach
  // these handlers.
  QObject::connect(this, &QTextEdit::textChanged, this, [this] {
    const std::vector<Handler> handlers = change_;
    for (const Handler& handler : handlers) handler();
  });
  controls::ClassProcedure<RichTextBox>::Install(this);
}

// The handle is fetched here, while the widget still exists; the base destructors run after this
// body.
RichTextBox::~RichTextBox() { controls::ClassProcedure<RichTextBox>::Leave(platform::windowHandle(this)); }

platform::WindowHandle RichTextBox::hWnd() { return platform::windowHandle(this); }

// The raw text: the plain text would turn no-break spaces into blanks.
std::string RichTextBox::Text() const { return withCrLf(document()->toRawText()).toStdString(); }

// setPlainText also drops the undo history and any selection.
void RichTextBox::setText(const std::string& text) { setPlainText(withoutCrLf(text)); }

// Adds one for each break before the position, which is first clamped to the text. In "ab\ncd"
// document position 3, before the c, becomes 4. Each call copies and scans the text, so its cost
// grows with the length.
int32_t RichTextBox::toRunTime(int32_t documentPosition) const {
  const QString plain = toPlainText();
  const int32_t end = std::clamp<int32_t>(documentPosition, 0, static_cast<int32_t>(plain.size()));
  int32_t breaks = 0;
  for (int32_t i = 0; i < end; ++i)
    if (plain[i] == QLatin1Char('\n')) ++breaks;
  return end + breaks;
}

int32_t RichTextBox::toDocument(int32_t runTimePosition) const {
  const QString plain = toPlainText();
  int32_t counted = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(plain.size()); ++i) {
    const int32_t width = plain[i] == QLatin1Char('\n') ? 2 : 1;
    // A position between CR and LF moves past the break: in "ab\ncd" 2 gives 2, while 3 and 4 both
    // give 3.
    if (counted + width > runTimePosition) return runTimePosition > counted ? i + 1 : i;
    counted += width;
  }
  return static_cast<int32_t>(plain.size());
}

int32_t RichTextBox::SelStart() const { return toRunTime(textCursor().selectionStart()); }

// This drops the selection, so set SelStart before SelLength.
void RichTextBox::setSelStart(int32_t start) {
  QTextCursor cursor = textCursor();
  cursor.setPosition(toDocument(std::max(start, 0)));
  setTextCursor(cursor);
}

// Both ends are converted because breaks inside the selection count twice: "b\nc" has length 4.
int32_t RichTextBox::SelLength() const {
  const QTextCursor cursor = textCursor();
  return toRunTime(cursor.selectionEnd()) - toRunTime(cursor.selectionStart());
}

// The start is read before the cursor moves, then becomes the anchor. A negative length selects
// nothing, and one past the end stops at the end.
void RichTextBox::setSelLength(int32_t length) {
  QTextCursor cursor = textCursor();
  const int32_t start = toRunTime(cursor.selectionStart());
  cursor.setPosition(toDocument(start));
  cursor.setPosition(toDocument(start + std::max(length, 0)), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
}

std::string RichTextBox::SelText() const { return withCrLf(textCursor().selectedText()).toStdString(); }

void RichTextBox::setSelText(const std::string& text) {
  QTextCursor cursor = textCursor();
  cursor.insertText(withoutCrLf(text));
  // textCursor() returned a copy, so the view's own caret has to be set from it.
  setTextCursor(cursor);
}

int32_t RichTextBox::SelColor() const {
  QTextCursor cursor = textCursor();
  // charFormat() describes the character before the position, so one past the start gives the
  // first selected character.
  if (cursor.hasSelection()) cursor.setPosition(cursor.selectionStart() + 1);
  return rgbOf(cursor.charFormat().foreground().color());
}

void RichTextBox::setSelColor(int32_t color) {
  QTextCharFormat format;
  format.setForeground(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
  // Merging changes the colour alone and keeps other formatting such as bold.
  mergeCurrentCharFormat(format);
}

bool RichTextBox::SelBold() const {
  QTextCursor cursor = textCursor();
  if (cursor.hasSelection()) cursor.setPosition(cursor.selectionStart() + 1);
  return cursor.charFormat().fontWeight() >= QFont::Bold;
}

void RichTextBox::setSelBold(bool bold) {
  QTextCharFormat format;
  format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  mergeCurrentCharFormat(format);
}

// Works in document positions throughout, so nothing is converted. In "let foo" a caret at 4 or 7
// gives "foo".
std::string RichTextBox::WordAtCaret() const {
  const QString plain = toPlainText();
  const int caret = textCursor().position();
  int first = caret;
  while (first > 0 && isWordLetter(plain[first - 1])) --first;
  int last = caret;
  while (last < plain.size() && isWordLetter(plain[last])) ++last;
  return plain.mid(first, last - first).toStdString();
}

int32_t RichTextBox::CharFromPos(uint64_t point) const {
  // x is the low half and y the high half, each a signed 32-bit number.
  const QPoint client(static_cast<int32_t>(static_cast<uint32_t>(point & 0xFFFFFFFFu)),
                      static_cast<int32_t>(static_cast<uint32_t>(point >> 32)));
  // The point counts from the box's corner, but cursorForPosition expects it from the viewport's.
  const QPoint inView = client - viewport()->geometry().topLeft();
  return toRunTime(cursorForPosition(inView).position());
}

int32_t RichTextBox::handleMessage(uint32_t message, uint32_t wParam, int32_t lParam, bool& handled) {
  handled = true;
  switch (message) {
    case EM_CHARFROMPOS: {
      const int32_t x = platform::loSigned(lParam);
      const int32_t y = platform::hiSigned(lParam);
      // Going through uint32_t keeps a negative x in its own half: -5 becomes 0xFFFFFFFB and
      // leaves the bits of y clear.
      return CharFromPos(static_cast<uint64_t>(static_cast<uint32_t>(x)) |
                         (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32));
    }
    case EM_LINEINDEX: {
      // Line -1 means the caret's line. A line beyond the last has no block and answers -1.
      const int32_t line = static_cast<int32_t>(wParam) == -1 ? textCursor().blockNumber() : static_cast<int32_t>(wParam);
      const QTextBlock block = document()->findBlockByNumber(line);
      return block.isValid() ? toRunTime(block.position()) : -1;
    }
    case EM_CANUNDO: return document()->isUndoAvailable() ? 1 : 0;
    case EM_CANPASTE: {
      const QMimeData* data = QApplication::clipboard()->mimeData();
      return wParam == 1 && data != nullptr && data->hasText() ? 1 : 0;
    }
    case WM_UNDO: undo(); return 1;
    case WM_CUT: cut(); return 0;
    case WM_COPY: copy(); return 0;
    case WM_PASTE: paste(); return 0;
    // Unlike WM_CUT, this leaves the clipboard alone.
    case WM_CLEAR: textCursor().removeSelectedText(); return 0;
    case platform::WM_KEYDOWN: {
      int16_t keyCode = static_cast<int16_t>(wParam);
      const int32_t shift = controls::KeyShiftMask();
      const std::vector<KeyHandler> handlers = keyDown_;
      // The handlers share one keyCode, so each sees what the ones before it made of the key.
      for (const KeyHandler& handler : handlers) handler(keyCode, shift);
      // A handler that clears the code takes the key.
      handled = keyCode == 0;
      return 0;
    }
    default: handled = false; return 0;
  }
}

void RichTextBox::raiseMouse(const std::vector<MouseHandler>& handlers, QMouseEvent* event, Qt::MouseButtons buttons) {
  // Mouse events arrive in viewport coordinates; adding the offset reverses the step in
  // CharFromPos.
  const QPoint client = event->position().toPoint() + viewport()->geometry().topLeft();
  const float x = static_cast<float>(client.x() * platform::twipsPerPixelX());
  const float y = static_cast<float>(client.y() * platform::twipsPerPixelY());
  const int32_t button = controls::ButtonMask(buttons);
  const int32_t shift = controls::ShiftMask(event->modifiers());
  const std::vector<MouseHandler> copy = handlers;
  for (const MouseHandler& handler : copy) handler(button, shift, x, y);
}

void RichTextBox::mousePressEvent(QMouseEvent* event) {
  // The handlers see the selection as it was before the press moves the caret.
  raiseMouse(mouseDown_, event, event->button());
  QTextEdit::mousePressEvent(event);
}

void RichTextBox::mouseReleaseEvent(QMouseEvent* event) {
  // The box goes first here, so the handlers see the finished selection.
  QTextEdit::mouseReleaseEvent(event);
  raiseMouse(mouseUp_, event, event->button());
}
