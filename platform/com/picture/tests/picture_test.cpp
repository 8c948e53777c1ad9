// The standard picture object: loading from files, size, type and handle, and the image's life.
#include "platform/com/picture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "fg_picture_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder name only after this
    // call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string write(const char* name, const QImage& image, const char* format) {
    const std::string path = (root_ / name).string();
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns a string.
    EXPECT_TRUE(image.save(QString::fromStdString(path), format));
    return path;
  }
  std::filesystem::path root_;
};

// One red pixel at (1, 0) on a green ground shows up mirrored rows or swapped colour channels. The
// width must be at least 2 for that pixel to exist.
QImage sample(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(qRgb(10, 200, 30));
  image.setPixel(1, 0, qRgb(255, 0, 0));
  return image;
}

TEST_F(PictureTest, AFileLoadsWithItsSizeTypeAndImage) {
  struct Case {
    const char* name;
    const char* format;
    int16_t type;
  };
  const Case cases[] = {{"tile.png", "PNG", PICTYPE_BITMAP}, {"tile.bmp", "BMP", PICTYPE_BITMAP}, {"page.ico", "ICO", PICTYPE_ICON}};
  for (const Case& c : cases) {
    IPicture* picture = nullptr;
    ASSERT_EQ(platform::loadPicture(write(c.name, sample(48, 24), c.format), &picture), S_OK) << c.name;
    int16_t type = 0;
    int32_t width = 0, height = 0, handle = 0;
    picture->get_Type(&type);
    picture->get_Width(&width);
    picture->get_Height(&height);
    picture->get_Handle(&handle);
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(width, 1270) << c.name;  // 48 pixels at 96 to the inch
    // 24 * 2540 / 96 is exactly 635, so rounding plays no part here.
    EXPECT_EQ(height, 635) << c.name;
    // The handle was read while the picture was alive; the number is kept to look it up again
    // after the release.
    const QImage image = platform::pictureImage(handle);
    ASSERT_FALSE(image.isNull()) << c.name;
    EXPECT_EQ(image.size(), QSize(48, 24));
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 0, 0)) << c.name;
    // The image goes with the object.
    picture->Release();
    EXPECT_TRUE(platform::pictureImage(handle).isNull());
  }
}

TEST_F(PictureTest, MissingFilesAndFilesWithoutAPictureAreRefused) {
  // A non-null marker that is never dereferenced: it proves that a failed load writes null itself.
  IPicture* picture = reinterpret_cast<IPicture*>(1);
  EXPECT_EQ(platform::loadPicture((root_ / "missing.bmp").string(), &picture), CTL_E_FILENOTFOUND);
  EXPECT_EQ(picture, nullptr);
  EXPECT_EQ(platform::loadPicture(root_.string(), &picture), CTL_E_FILENOTFOUND);  // a folder
  EXPECT_EQ(platform::loadPicture("", &picture), CTL_E_FILENOTFOUND);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load. The file passes the existence check and fails in decoding, which gives the other error
  // code.
  std::ofstream((root_ / "text.png").string()) << "no picture here";
  EXPECT_EQ(platform::loadPicture((root_ / "text.png").string(), &picture), CTL_E_INVALIDPICTURE);
  EXPECT_EQ(picture, nullptr);
}

TEST_F(PictureTest, MembersAnswerByTheirDispatchIdentifiers) {
  IPicture* picture = nullptr;
  ASSERT_EQ(platform::createPicture(sample(10, 5), PICTYPE_BITMAP, &picture), S_OK);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT value;
  VariantInit(&value);
  ASSERT_EQ(picture->Invoke(DISPID_PICT_WIDTH, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr), S_OK);
  EXPECT_EQ(value.lVal, platform::pixelsToHimetric(10));
  // The width is 265 after rounding up from 264.58, yet it still converts back to the 10 pixels it
  // came from.
  EXPECT_EQ(platform::himetricToPixels(value.lVal), 10);
  // value is reused without VariantClear, since the VT_I4 it holds owns nothing.
  ASSERT_EQ(picture->Invoke(DISPID_PICT_HANDLE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr), S_OK);
  EXPECT_NE(value.lVal, 0);
  picture->Release();
  // An empty image is a picture of no type and no handle.
  ASSERT_EQ(platform::createPicture(QImage(), PICTYPE_BITMAP, &picture), S_OK);
  // Starting at 9 shows that the getters really write their zeros, even though PICTYPE_BITMAP was
  // asked for.
  int16_t type = 9;
  int32_t handle = 9;
  picture->get_Type(&type);
  picture->get_Handle(&handle);
  EXPECT_EQ(type, PICTYPE_NONE);
  EXPECT_EQ(handle, 0);
  picture->Release();
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform plugin when constructed. The
  // last argument 0 keeps a value already set in the environment; otherwise offscreen lets the
  // tests run without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
