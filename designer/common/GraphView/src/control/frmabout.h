#pragma once
// The library's about box: the animated title, the library's bitmap and an OK button. Its frame
// logic is AboutAnimation's; this form draws the frames.
#include <QDialog>
#include <QFont>
#include <QPushButton>
#include <string>

#include "aboutanimation.h"
#include "platform/picturebox.h"

namespace graphview {

// The library's title and version, as the box shows them.
extern const char* const kLibraryTitle;
struct LibraryVersion {
  int major, minor, revision;
};
extern const LibraryVersion kLibraryVersion;

// Bitmap resources of the library by number; a null image for a number it lacks.
QImage bitmapResource(int id);

class frmAbout final : public QDialog {
 public:
  explicit frmAbout(QWidget* owner);
  // Animates the title unless an animation runs.
  void AnimateTitle();
  bool animating() const { return animation_.animating(); }
  platform::PictureBox* titleBox() { return picTitle_; }
  platform::PictureBox* iconBox() { return picIcon_; }
  QPushButton* okButton() { return cmdOK_; }

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Letters of the text close in at (x, y), in pixels of the title box.
  void AnimateText(const QString& text, int x, int y, QColor color);
  QFont titleFont(int points) const;

  AboutAnimation animation_;
  platform::PictureBox* picTitle_;
  platform::PictureBox* picIcon_;
  QPushButton* cmdOK_;
  // The spacing between characters the title box's drawing keeps until it is set again.
  int characterExtra_ = 0;
  bool shownOnce_ = false;
};

}  // namespace graphview
