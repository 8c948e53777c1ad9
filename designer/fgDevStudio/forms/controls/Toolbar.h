#pragma once
// The tool bar of the forms: buttons by position (from 1) or key, plain, check or separator,
// with pictures from an image list; a click raises ButtonClick with the button, after a check
// button has changed its value. Setting Value from code raises nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QToolBar>

#include "platform/window.h"

class ImageList;
class QAction;
class Toolbar;

enum ButtonStyleConstants : int32_t {
  tbrDefault = 0,
  tbrCheck = 1,
  tbrSeparator = 3,
};

enum ValueConstants : int32_t {
  tbrUnpressed = 0,
  tbrPressed = 1,
};

class ToolbarButton {
 public:
  int32_t Index() const;
  const std::string& Key() const { return key_; }
  int32_t Style() const { return style_; }
  int32_t Value() const;
  void setValue(int32_t value);
  bool Enabled() const;
  void setEnabled(bool enabled);
  bool Visible() const;
  void setVisible(bool visible);
  std::string ToolTipText() const;
  void setToolTipText(const std::string& text);
  // Position in the tool bar's image list, from 1; 0 shows none.
  int32_t Image() const { return image_; }
  void setImage(int32_t image);

  QAction* action() const { return action_; }

 private:
  friend class Toolbar;
  ToolbarButton(Toolbar& owner, QAction* action, std::string key, int32_t style)
      : owner_(owner), action_(action), key_(std::move(key)), style_(style) {}
  void showImage();
  Toolbar& owner_;
  QAction* action_;
  std::string key_;
  int32_t style_;
  int32_t image_ = 0;
};

class Toolbar : public QToolBar {
 public:
  using ButtonClickHandler = std::function<void(ToolbarButton& Button)>;

  explicit Toolbar(QWidget* parent = nullptr);
  ~Toolbar() override;

  platform::WindowHandle hWnd();

  ImageList* imageList() const { return imageList_; }
  // Not owned; the buttons show their pictures from it at once.
  void setImageList(ImageList* list);

  // Positions from 1; keys compare without regard to letter case. A missing position or key throws
  // std::invalid_argument, as does a key already taken.
  class ButtonList {
   public:
    int32_t Count() const { return static_cast<int32_t>(owner_.buttons_.size()); }
    ToolbarButton& Add(const std::string& key = {}, int32_t style = tbrDefault, int32_t image = 0);
    ToolbarButton& Item(int32_t index) const;
    ToolbarButton& Item(const std::string& key) const;
    ToolbarButton& operator()(int32_t index) const { return Item(index); }
    ToolbarButton& operator()(const std::string& key) const { return Item(key); }

   private:
    friend class Toolbar;
    explicit ButtonList(Toolbar& owner) : owner_(owner) {}
    Toolbar& owner_;
  };
  ButtonList& Buttons() { return buttonList_; }

  void addButtonClick(ButtonClickHandler handler) { clickHandlers_.push_back(std::move(handler)); }

 private:
  friend class ToolbarButton;
  void raiseButtonClick(ToolbarButton& button);
  ImageList* imageList_ = nullptr;
  std::vector<std::unique_ptr<ToolbarButton>> buttons_;
  ButtonList buttonList_{*this};
  std::vector<ButtonClickHandler> clickHandlers_;
};
