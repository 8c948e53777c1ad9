#pragma once
// The rich text box of the forms, used as a plain-text editor. Texts go in and come out with CR
// LF line ends (a text with CR LF reads back byte for byte); positions and lengths count UTF-16
// characters with each CR LF as two, as the form run time counts them. It answers the edit
// messages the editors send: character from position, line index, can undo, can paste, and
// undo, cut, copy, paste and clear.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QTextEdit>

#include "platform/window.h"

constexpr uint32_t EM_LINEINDEX = 0x00BB;
constexpr uint32_t EM_CANUNDO = 0x00C6;
constexpr uint32_t EM_CHARFROMPOS = 0x00D7;  // lParam: the point as two 16-bit halves, x low
constexpr uint32_t EM_CANPASTE = 0x0432;     // wParam: the clipboard format, 1 plain text
constexpr uint32_t WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_UNDO = 0x0304;

class RichTextBox : public QTextEdit {
 public:
  using Handler = std::function<void()>;
  // Setting KeyCode to 0 takes the key from the box.
  using KeyHandler = std::function<void(int16_t& KeyCode, int32_t Shift)>;
  // Button mask, shift mask, twips of the client area.
  using MouseHandler = std::function<void(int32_t Button, int32_t Shift, float x, float y)>;

  explicit RichTextBox(QWidget* parent = nullptr);
  ~RichTextBox() override;

  platform::WindowHandle hWnd();

  std::string Text() const;
  void setText(const std::string& text);
  int32_t SelStart() const;
  // Puts the caret there and selects nothing; beyond the end means the end.
  void setSelStart(int32_t start);
  int32_t SelLength() const;
  // Selects from SelStart on.
  void setSelLength(int32_t length);
  std::string SelText() const;
  // Replaces the selection; the caret stands after the new text.
  void setSelText(const std::string& text);
  // 0x00BBGGRR of the selection's first character; setting it colours the selection.
  int32_t SelColor() const;
  void setSelColor(int32_t color);
  bool SelBold() const;
  void setSelBold(bool bold);

  // The word of letters a to z and A to Z that the caret stands in or at the end of; empty when
  // there is none.
  std::string WordAtCaret() const;
  // The character nearest a point of the client area (modUtility::MakePoint of pixels).
  int32_t CharFromPos(uint64_t point) const;

  // Raised after each change of the text, by the user or by code.
  void addChange(Handler handler) { change_.push_back(std::move(handler)); }
  void addKeyDown(KeyHandler handler) { keyDown_.push_back(std::move(handler)); }
  void addMouseDown(MouseHandler handler) { mouseDown_.push_back(std::move(handler)); }
  void addMouseUp(MouseHandler handler) { mouseUp_.push_back(std::move(handler)); }

  int32_t handleMessage(uint32_t message, uint32_t wParam, int32_t lParam, bool& handled);

  // Position conversions between the run time's count and the document's.
  int32_t toRunTime(int32_t documentPosition) const;
  int32_t toDocument(int32_t runTimePosition) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void raiseMouse(const std::vector<MouseHandler>& handlers, QMouseEvent* event, Qt::MouseButtons buttons);
  std::vector<Handler> change_;
  std::vector<KeyHandler> keyDown_;
  std::vector<MouseHandler> mouseDown_;
  std::vector<MouseHandler> mouseUp_;
};
