/*
 * Translates toolkit-neutral dialog requests into Qt dialogs and turns what the user chose back
 * into plain answer structs with UTF-8 strings and packed colours. A call builds its dialog on the
 * stack, queues the init hook, then blocks in exec(), which runs a nested event loop. A dialog
 * that is not accepted yields a default-constructed answer, or false for page setup. Opening and
 * saving share one private function. The backend object holds no state, but the colour dialog
 * works on Qt's process-wide custom colour slots.
 */
#include "platform/qtdialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <cmath>

#include "platform/window.h"

namespace platform::dialogs {

namespace {

QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Red sits in the lowest byte: 0x00C08040 gives red 0x40, green 0x80 and blue 0xC0. The top byte
// is ignored.
QColor fromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// The inverse of fromColorRef. Alpha is dropped and the top byte is zero.
uint32_t toColorRef(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) | (static_cast<uint32_t>(c.blue()) << 16);
}

// Runs the init hook once the dialog's window is up, from inside its modal loop.
void scheduleInit(QDialog& dialog, const InitHook& hook) {
  // Calling an empty std::function would throw, so a request without a hook queues nothing.
  if (!hook) return;
  // This must be queued before exec(), which does not return until the dialog closes. The dialog
  // is also the timer's context object, so the call is dropped if the dialog is destroyed first.
  QTimer::singleShot(0, &dialog, [&dialog, hook] { hook(windowHandle(&dialog)); });
}

// Qt reads a filter's patterns from its last parentheses; a description that already ends with
// its own pattern list is taken as it is.
QString nameFilter(const FileFilter& filter) {
  // Requests separate patterns with semicolons, Qt with spaces: "*.htm;*.html" becomes "*.htm
  // *.html".
  QString patterns = text(filter.patterns).replace(';', ' ');
  QString description = text(filter.description);
  // The description's own list may use either separator. "Pages (*.htm;*.html)" becomes "Pages
  // (*.htm *.html)" instead of showing the list twice.
  if (description.endsWith("(" + patterns + ")") || description.endsWith("(" + text(filter.patterns) + ")"))
    return description.left(description.lastIndexOf('(')).trimmed() + " (" + patterns + ")";
  return description + " (" + patterns + ")";
}

// Maps to the DMPAPER numbering, so A4 gives 9. A size outside the list, a custom one included,
// gives 256.
int16_t paperCode(QPageSize::PageSizeId id) {
  switch (id) {
    case QPageSize::Letter: return 1;
    case QPageSize::Tabloid: return 3;
    case QPageSize::Ledger: return 4;
    case QPageSize::Legal: return 5;
    case QPageSize::Executive: return 7;
    case QPageSize::A3: return 8;
    case QPageSize::A4: return 9;
    case QPageSize::A5: return 11;
    case QPageSize::B5: return 13;
    default: return 256;  // DMPAPER_USER
  }
}

// Maps to the DMBIN numbering. Automatic selection and sources outside the list both give 7.
int16_t binCode(QPrinter::PaperSource source) {
  switch (source) {
    case QPrinter::Upper: return 1;
    case QPrinter::Lower: return 2;
    case QPrinter::Middle: return 3;
    case QPrinter::Manual: return 4;
    case QPrinter::Envelope: return 5;
    case QPrinter::EnvelopeManual: return 6;
    case QPrinter::Tractor: return 8;
    case QPrinter::SmallFormat: return 9;
    case QPrinter::LargeFormat: return 10;
    case QPrinter::LargeCapacity: return 11;
    case QPrinter::Cassette: return 14;
    case QPrinter::FormSource: return 15;
    default: return 7;  // DMBIN_AUTO
  }
}

class QtDialogs : public DialogBackend {
 public:
  FileAnswer openFile(const FileRequest& request) override { return file(request, false); }
  FileAnswer saveFile(const FileRequest& request) override { return file(request, true); }

  ColorAnswer chooseColor(const ColorRequest& request) override {
    // Qt keeps custom colours in static slots shared by the whole process, so the caller's sixteen
    // are loaded before the dialog opens and read back after it closes. A null pointer skips both
    // steps.
    if (request.customColors)
      for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, fromColorRef((*request.customColors)[i]));
    QColorDialog dialog(windowWidget(request.owner));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(text(request.title));
    // Without this flag the requested colour is ignored and the dialog starts with Qt's default.
    if (request.flags & CC_RGBINIT) dialog.setCurrentColor(fromColorRef(request.color));
    scheduleInit(dialog, request.onInit);
    bool accepted = dialog.exec() == QDialog::Accepted;
    // The custom colours the user defined stay, as they do when the dialog is cancelled.
    if (request.customColors)
      for (int i = 0; i < 16; ++i) (*request.customColors)[i] = toColorRef(QColorDialog::customColor(i));
    if (!accepted) return {};
    return {true, toColorRef(dialog.selectedColor())};
  }

  FontAnswer chooseFont(const FontRequest& request) override {
    // A missing or negative resolution falls back to 96, which also keeps the division below away
    // from zero.
    int32_t dpi = request.pixelsPerInch > 0 ? request.pixelsPerInch : 96;
    QFont font(text(request.font.faceName));
    // Pixels become points and the sign is ignored: -20 at 120 pixels per inch is 20 * 72 / 120 =
    // 12 points. A height of zero keeps Qt's default size.
    if (request.font.height != 0) font.setPointSizeF(std::abs(request.font.height) * 72.0 / dpi);
    // Qt 6 takes weights from 1 to 1000, hence the clamp. Zero or less leaves the default weight.
    if (request.font.weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(request.font.weight, 1, 1000)));
    font.setItalic(request.font.italic);
    font.setUnderline(request.font.underline);
    font.setStrikeOut(request.font.strikeOut);
    QFontDialog dialog(font, windowWidget(request.owner));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setWindowTitle(text(request.title));
    scheduleInit(dialog, request.onInit);
    if (dialog.exec() != QDialog::Accepted) return {};
    QFont chosen = dialog.selectedFont();
    FontAnswer answer;
    answer.accepted = true;
    answer.pointSizeTenths = static_cast<int32_t>(std::lround(chosen.pointSizeF() * 10));
    answer.font.faceName = utf8(chosen.family());
    // The height comes back negative whatever sign the request had, rounded to whole pixels. At 96
    // pixels per inch, 10.5 points is exactly -14, while 10 points is 13.33 and becomes -13, so a
    // second trip would start from 9.75 points.
    answer.font.height = -static_cast<int32_t>(std::lround(chosen.pointSizeF() * dpi / 72.0));
    answer.font.weight = chosen.weight();
    answer.font.italic = chosen.italic();
    answer.font.underline = chosen.underline();
    answer.font.strikeOut = chosen.strikeOut();
    // A QFont carries neither a character set nor a colour, so the request's values are handed
    // back.
    answer.font.charSet = request.font.charSet;
    answer.color = request.color;
    return answer;
  }

  PrinterAnswer printSetup(WindowHandle owner, const InitHook& onInit) override {
    QPrinter printer;
    // The dialog stores the user's choices in the printer object, which is why the mode below is
    // read from the printer after acceptance.
    QPrintDialog dialog(&printer, windowWidget(owner));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    scheduleInit(dialog, onInit);
    if (dialog.exec() != QDialog::Accepted) return {};
    DeviceMode mode;
    mode.deviceName = utf8(printer.printerName());
    mode.copies = static_cast<int16_t>(printer.copyCount());
    mode.color = printer.colorMode() == QPrinter::Color ? 2 : 1;
    mode.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    mode.printQuality = static_cast<int16_t>(printer.resolution());
    mode.paperSize = paperCode(printer.pageLayout().pageSize().id());
    // Short-side duplex is 3 and single-sided is 1; long-side and automatic duplex both become 2.
    mode.duplex = printer.duplex() == QPrinter::DuplexShortSide ? 3
                  : printer.duplex() == QPrinter::DuplexNone ? 1 : 2;
    mode.scale = 100;
    mode.defaultSource = binCode(printer.paperSource());
    return {true, mode};
  }

  bool pageSetup(WindowHandle owner, const InitHook& onInit) override {
    QPrinter printer;
    QPageSetupDialog dialog(&printer, windowWidget(owner));
    scheduleInit(dialog, onInit);
    return dialog.exec() == QDialog::Accepted;
  }

  FolderAnswer browseForFolder(const FolderRequest& request) override {
    QFileDialog dialog(windowWidget(request.owner), text(request.title), text(request.initialFolder));
    // The status label below is placed in the layout of Qt's own dialog, so the native one must be
    // ruled out before layout() is used.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if ((request.flags & BIF_STATUSTEXT) && request.statusText) {
      // The dialog is the label's parent and deletes it.
      auto* status = new QLabel(&dialog);
      status->setObjectName("fgStatusText");
      // The label gets a new last row, and the column span of -1 stretches it to the right edge.
      if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(status, grid->rowCount(), 0, 1, -1);
      // Capturing the request by reference works because the signal fires only while exec() blocks
      // inside this call.
      QObject::connect(&dialog, &QFileDialog::currentChanged, status, [status, &request](const QString& path) {
        // The callback runs for files and empty paths too, but then receives nullopt.
        std::optional<std::string> selected;
        if (!path.isEmpty() && QFileInfo(path).isDir()) selected = utf8(path);
        status->setText(text(request.statusText(selected)));
      });
    }
    scheduleInit(dialog, request.onInit);
    // Acceptance with nothing selected is answered like a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return {true, utf8(dialog.selectedFiles().front())};
  }

 private:
  // Shared by opening and saving; save picks the accept mode and which flags matter.
  static FileAnswer file(const FileRequest& request, bool save) {
    QFileDialog dialog(windowWidget(request.owner), text(request.title), text(request.initialFolder));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save) {
      dialog.setFileMode(QFileDialog::AnyFile);
      // Qt asks before overwriting by default, so the option is the negation of the request flag.
      dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.flags & OFN_OVERWRITEPROMPT));
      if (!request.fileName.empty()) dialog.selectFile(text(request.fileName));
    } else if (request.flags & OFN_ALLOWMULTISELECT) {
      // Multiple selection admits existing files only, whether or not OFN_FILEMUSTEXIST is set.
      dialog.setFileMode(QFileDialog::ExistingFiles);
    } else {
      dialog.setFileMode(request.flags & OFN_FILEMUSTEXIST ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    QString extension = text(request.defaultExtension);
    // ".htm" and "htm" mean the same here; a lone dot becomes empty and sets no suffix.
    if (extension.startsWith('.')) extension.remove(0, 1);
    if (!extension.isEmpty()) dialog.setDefaultSuffix(extension);
    QStringList filters;
    for (const auto& filter : request.filters) filters << nameFilter(filter);
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      // The request counts filters from 1, so 2 selects filters[1]. Zero or a number past the end
      // selects the first.
      int index = request.filterIndex >= 1 && request.filterIndex <= filters.size() ? request.filterIndex - 1 : 0;
      dialog.selectNameFilter(filters[index]);
    }
    scheduleInit(dialog, request.onInit);
    if (dialog.exec() != QDialog::Accepted) return {};
    FileAnswer answer;
    answer.accepted = true;
    for (const auto& path : dialog.selectedFiles()) answer.paths.push_back(utf8(path));
    return answer;
  }
};

}  // namespace

std::shared_ptr<DialogBackend> makeQtDialogs() { return std::make_shared<QtDialogs>(); }

}  // namespace platform::dialogs
