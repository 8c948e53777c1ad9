#include "shell/modMain.h"

#include <QApplication>
#include <QMainWindow>

namespace modMain {

int Main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Stands in for the main window until it is built.
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Fieldgate Developer Studio"));
  window.resize(800, 600);
  window.show();
  return application.exec();
}

}  // namespace modMain
