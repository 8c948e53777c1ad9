#pragma once
// The status bar of the forms: panels by position (from 1) or key, each with a text and a
// picture, a clock panel, and the simple style in which one text stands across the whole bar.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QPixmap>
#include <QWidget>

#include "platform/window.h"

class QLabel;
class QTimer;
class StatusBar;

enum SbarStyleConstants : int32_t {
  sbrNormal = 0,
  sbrSimple = 1,
};

enum PanelStyleConstants : int32_t {
  sbrText = 0,
  sbrTime = 5,
};

enum PanelAutoSizeConstants : int32_t {
  sbrNoAutoSize = 0,
  sbrSpring = 1,
  sbrContents = 2,
};

class Panel {
 public:
  int32_t Index() const;
  const std::string& Key() const { return key_; }
  // A clock panel shows the time and answers it as its text.
  std::string Text() const;
  void setText(const std::string& text);
  // A null picture shows none.
  QPixmap Picture() const { return picture_; }
  void setPicture(const QPixmap& picture);
  int32_t Style() const { return style_; }
  void setStyle(int32_t style);
  int32_t AutoSize() const { return autoSize_; }
  void setAutoSize(int32_t autoSize);

  QWidget* widget() const { return frame_; }

 private:
  friend class StatusBar;
  Panel(StatusBar& owner, std::string key);
  void showTime();
  StatusBar& owner_;
  std::string key_;
  QWidget* frame_;
  QLabel* pictureLabel_;
  QLabel* textLabel_;
  QPixmap picture_;
  int32_t style_ = sbrText;
  int32_t autoSize_ = sbrNoAutoSize;
};

class StatusBar : public QWidget {
 public:
  explicit StatusBar(QWidget* parent = nullptr);
  ~StatusBar() override;

  platform::WindowHandle hWnd();

  int32_t Style() const { return style_; }
  void setStyle(int32_t style);
  std::string SimpleText() const;
  void setSimpleText(const std::string& text);

  // Positions from 1; keys compare without regard to letter case. A missing position or key
  // throws std::invalid_argument, as does a key already taken.
  class PanelList {
   public:
    int32_t Count() const { return static_cast<int32_t>(owner_.panels_.size()); }
    Panel& Add(const std::string& key = {}, const std::string& text = {});
    Panel& Item(int32_t index) const;
    Panel& Item(const std::string& key) const;
    Panel& operator()(int32_t index) const { return Item(index); }
    Panel& operator()(const std::string& key) const { return Item(key); }

   private:
    friend class StatusBar;
    explicit PanelList(StatusBar& owner) : owner_(owner) {}
    StatusBar& owner_;
  };
  PanelList& Panels() { return panelList_; }

 private:
  friend class Panel;
  void clockNeeded();
  int32_t style_ = sbrNormal;
  QLabel* simple_;
  QTimer* clock_ = nullptr;
  std::vector<std::unique_ptr<Panel>> panels_;
  PanelList panelList_{*this};
};
