// ComDlg once with the designer's Qt dialog backend, offscreen: the colour dialog opens modally
// with the caption the hook gives it, and a cancel leaves Color alone.
#include <memory>
#include <string>

#include "UtilityTestSupport.h"
#include "platform/dialogs.h"
#include "platform/qtapplication.h"
#include "platform/qtdialogs.h"

// Qt last: its keyword macros would change the platform headers.
#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace fgautoutility {
namespace {

class ComDlgQtTest : public UtilityServerTest {
 protected:
  void SetUp() override {
    UtilityServerTest::SetUp();
    platform::test::processEvents();
    platform::dialogs::setBackend(platform::dialogs::makeQtDialogs());
    dialogs = create<IComDlg>(CLSID_ComDlg, IID_IComDlg);
    ASSERT_TRUE(dialogs);
  }
  void releaseObjects() override {
    dialogs.reset();
    platform::dialogs::setBackend(nullptr);
  }
  ComPtr<IComDlg> dialogs;
};

TEST_F(ComDlgQtTest, ColourDialogCancelled) {
  ASSERT_EQ(dialogs->put_Title(Bstr("Link colour")), S_OK);
  ASSERT_EQ(dialogs->put_Color(0x0000FF), S_OK);
  ASSERT_EQ(dialogs->put_Flags(0x1), S_OK);  // start from Color
  std::string caption;
  bool seen = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    seen = true;
    caption = dialog->windowTitle().toStdString();
    dialog->reject();
  });
  closer.start(10);
  VARIANT_BOOL chosen = 99;
  ASSERT_EQ(dialogs->ShowColor(&chosen), S_OK);
  closer.stop();
  EXPECT_TRUE(seen);
  EXPECT_EQ(chosen, VARIANT_FALSE);
  EXPECT_EQ(caption, "Link colour");
  int32_t color = 0;
  ASSERT_EQ(dialogs->get_Color(&color), S_OK);
  EXPECT_EQ(color, 0x0000FF);
}

}  // namespace
}  // namespace fgautoutility
