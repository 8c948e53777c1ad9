// Relative paths and display names of file monikers.
#include <string>

#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "platform/com/moniker.h"

namespace {

// Checks path arithmetic between file monikers with a table of source, target, expected code and
// expected relative path. Each row creates both monikers, asks one for the path to the other and
// compares the display name of the result. A last case covers plain display names and a null path.
struct RelativeCase {
  const char16_t* from;
  const char16_t* to;
  HRESULT hr;
  const char16_t* relative;
};

std::u16string displayName(IMoniker* moniker) {
  IBindCtx* context = nullptr;
  EXPECT_EQ(CreateBindCtx(0, &context), S_OK);
  OLECHAR* name = nullptr;
  EXPECT_EQ(moniker->GetDisplayName(context, nullptr, &name), S_OK);
  // Copied before the name is freed; the caller of GetDisplayName owns that memory, and a null
  // name becomes an empty string.
  std::u16string out = name != nullptr ? name : u"";
  CoTaskMemFree(name);
  context->Release();
  return out;
}

TEST(FileMoniker, RelativePathFromTheFilesFolder) {
  // The source's file name does not count as a level: from /a/b/c/model.fgm three folders lead up
  // to the root, hence ../../../x.htm. Doubled slashes count as one. An absolute and a relative
  // path share nothing, so the target itself comes back with MK_S_HIM, which is a success code.
  const RelativeCase cases[] = {
      {u"/apps/one/model.fgm", u"/apps/one/Page1.htm", S_OK, u"Page1.htm"},
      {u"/apps/one/model.fgm", u"/apps/one/sub/Page1.htm", S_OK, u"sub/Page1.htm"},
      {u"/apps/one/model.fgm", u"/apps/two/Page1.htm", S_OK, u"../two/Page1.htm"},
      {u"/a/b/c/model.fgm", u"/x.htm", S_OK, u"../../../x.htm"},
      {u"/apps//one/model.fgm", u"/apps/one/p.htm", S_OK, u"p.htm"},
      {u"rel/model.fgm", u"rel/p.htm", S_OK, u"p.htm"},
      {u"/apps/model.fgm", u"rel/p.htm", MK_S_HIM, u"rel/p.htm"},
  };
  for (const RelativeCase& c : cases) {
    IMoniker* from = nullptr;
    IMoniker* to = nullptr;
    ASSERT_EQ(CreateFileMoniker(c.from, &from), S_OK);
    ASSERT_EQ(CreateFileMoniker(c.to, &to), S_OK);
    IMoniker* relative = nullptr;
    EXPECT_EQ(from->RelativePathTo(to, &relative), c.hr);
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(displayName(relative), c.relative);
    relative->Release();
    to->Release();
    from->Release();
  }
}

TEST(FileMoniker, DisplayNameIsThePathAndNullIsRefused) {
  IMoniker* moniker = nullptr;
  ASSERT_EQ(CreateFileMoniker(u"/apps/one/\u00E9t\u00E9.htm", &moniker), S_OK);
  EXPECT_EQ(displayName(moniker), u"/apps/one/\u00E9t\u00E9.htm");
  moniker->Release();
  // The variable still holds the released pointer, so the null check below shows that the failing
  // call cleared it.
  EXPECT_EQ(CreateFileMoniker(nullptr, &moniker), E_INVALIDARG);
  EXPECT_EQ(moniker, nullptr);
}

}  // namespace
