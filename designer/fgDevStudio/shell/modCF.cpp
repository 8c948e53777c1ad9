/*
 * Writes dynamos and pages as tagged text and reads such text back into the open model. On the way
 * out, the Copy functions run inside copyToClipboard, which calls the ClipboardData functions for
 * the bytes; on the way in, GetClipboardCFDocument parses the bytes and a Paste function walks the
 * resulting nodes. Everything that touches the model goes through the application object, so
 * SetApplication has to come first. Reading depends on the order of writing: NAME comes first in
 * its element, because it creates the object that the later leaves fill.
 */
#include "shell/modCF.h"

#include "FGAUTOMODELLib.h"
#include "platform/com/bstr.h"
#include "platform/com/comerror.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "shell/Application.h"
#include "shell/RaisedError.h"
#include "shell/clsCFDocument.h"
#include "shell/clsCustomClipboard.h"
#include "shell/clsXMLNode.h"
#include "shell/modFileSystem.h"
#include "shell/modGlobal.h"
#include "shell/modXMLUtils.h"

using platform::ComPtr;

namespace modCF {

namespace {

// A borrowed pointer: nothing here deletes it, so the application object has to reset it with
// SetApplication(nullptr) before it goes away.
ICFApplication* g_application = nullptr;

ICFApplication& application() {
  if (g_application == nullptr) throw RaisedError(static_cast<int32_t>(E_FAIL), "modCF", "No application object.");
  return *g_application;
}

void check(HRESULT hr) {
  if (FAILED(hr)) throw RaisedError(hr, "modCF", platform::ComError(hr).errorMessage());
}

template <class I>
std::u16string textOf(I* object, HRESULT (I::*getter)(BSTR*)) {
  BSTR value = nullptr;
  const HRESULT hr = (object->*getter)(&value);
  // The text is copied and the BSTR freed before the result is checked, so a failed getter that
  // still left a string does not leak it.
  std::u16string text(platform::bstrView(value));
  SysFreeString(value);
  check(hr);
  return text;
}

template <class I>
void setText(I* object, HRESULT (I::*setter)(BSTR), std::u16string_view text) {
  // The length is passed along because a string view need not end in a NUL.
  BSTR value = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
  const HRESULT hr = (object->*setter)(value);
  SysFreeString(value);
  check(hr);
}

BSTR newBstr(std::u16string_view text) { return SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size())); }

// Gives the open model as a reference, so callers need no null test; with no model open it throws.
IFAModel& model() {
  IFAModel* open = application().Model();
  if (open == nullptr) throw RaisedError(static_cast<int32_t>(E_FAIL), "modCF", "No application is open.");
  return *open;
}

bool isText(int16_t format) { return format == clsCustomClipboard::CF_TEXT; }
// Format 0 is refused before the comparison, so it never counts as the designer's format, even if
// gCF_FGW() itself gave 0.
bool isDocument(int16_t format) { return format != 0 && format == modGlobal::gCF_FGW(); }

std::vector<uint8_t> utf8Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Only the text is escaped. The tag goes out as it is, so it has to be a plain literal such as
// NAME.
void leaf(std::u16string& out, std::u16string_view tag, std::u16string_view text) {
  out.append(u"<").append(tag).append(u">").append(modXMLUtils::XMLEscape(text));
  out.append(u"</").append(tag).append(u">");
}

constexpr std::u16string_view kHead = u"<CF_FGW><VERSION>1.0</VERSION>";
constexpr std::u16string_view kTail = u"</CF_FGW>";

std::u16string pageElement(IFAPage& page) {
  const std::u16string name = textOf(&page, &IFAPage::get_Name);
  std::string html;
  // When the read answers False the page is still written, with an empty HTML leaf. A failure
  // raised by the read passes on to the caller.
  if (!modFileSystem::GetFileText(PageFilePath(page), html)) html.clear();
  std::u16string out = u"<PAGE>";
  leaf(out, u"NAME", name);
  leaf(out, u"HTML", platform::utf8ToUtf16(html));
  leaf(out, u"DESCRIPTION", textOf(&page, &IFAPage::get_Description));
  platform::Variant targets;
  BSTR pageName = newBstr(name);
  // The result is held until the name is freed and only then checked, since check may throw.
  const HRESULT hr = model().GetPagesFrom(pageName, &targets);
  SysFreeString(pageName);
  check(hr);
  // Without an array the page simply gets no LINK elements. The bounds are inclusive: 0 and 2 give
  // three links, while 0 and -1, an empty array, give none.
  if ((targets->vt & VT_ARRAY) != 0 && targets->parray != nullptr) {
    int32_t lower = 0, upper = -1;
    check(SafeArrayGetLBound(targets->parray, 1, &lower));
    check(SafeArrayGetUBound(targets->parray, 1, &upper));
    for (int32_t i = lower; i <= upper; ++i) {
      BSTR target = nullptr;
      // SafeArrayGetElement hands out a copy of the string, which is freed at the end of each
      // turn.
      check(SafeArrayGetElement(targets->parray, &i, &target));
      out.append(u"<LINK>");
      leaf(out, u"FROMPAGE", name);
      leaf(out, u"TOPAGE", platform::bstrView(target));
      out.append(u"</LINK>");
      SysFreeString(target);
    }
  }
  out.append(u"</PAGE>");
  return out;
}

ComPtr<IFAPage> pageNamed(const std::string& name) {
  ComPtr<IFAPageCollection> pages;
  check(model().get_Pages(pages.put()));
  ComPtr<IFAPage> page;
  BSTR text = platform::toBstr(name);
  const HRESULT hr = pages->Item(text, page.put());
  SysFreeString(text);
  check(hr);
  // A call that succeeds but yields no page is turned into an error too, so callers can
  // dereference the result at once.
  if (!page) throw RaisedError(static_cast<int32_t>(E_INVALIDARG), "modCF", "No page named " + name + ".");
  return page;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  // The break goes before every line but the first: "a" and "b" give "a", CR LF, "b" with no break
  // at the end.
  for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\r\n") + lines[i];
  return text;
}

// Opens the shared clipboard, empties it, places what the body places and closes it again.
template <class Body>
bool copyToClipboard(Body body) {
  clsCustomClipboard& clipboard = modGlobal::gClipboard();
  bool placed = false;
  // Exceptions from opening, clearing or the body end here as False, so the close below runs in
  // every such case and the clipboard is not left open.
  try {
    clipboard.ClipboardOpen(0);
    clipboard.ClearClipboard();
    placed = body(clipboard);
  } catch (const std::exception&) {
    placed = false;
  }
  clipboard.ClipboardClose();
  return placed;
}

bool placePages(clsCustomClipboard& clipboard, const std::vector<uint8_t>& document,
                const std::vector<std::string>& paths, int32_t dropEffect) {
  bool placed = clipboard.SetBinaryData(modGlobal::gCF_FGW(), document);
  // The call stands before "&& placed" so that it runs even when an earlier format failed. The
  // other way round, one failure would keep the remaining formats off the clipboard.
  placed = clipboard.SetTextData(clsCustomClipboard::CF_TEXT, joinLines(paths)) && placed;
  placed = clipboard.SetFileList(paths) && placed;
  // The drop effect does not count towards the result.
  clipboard.SetPreferredDropEffect(dropEffect);
  return placed;
}

std::string utf8(const std::u16string& text) { return platform::utf16ToUtf8(text); }

// Adds the page of one PAGE element at x, y; leaves before its NAME, or after a NAME whose page
// was not added, are skipped.
ComPtr<IFAPage> pastePageElement(const clsXMLNode& element, int32_t x, int32_t y) {
  // Stays null until a NAME has added a page, and again if AddPage gives none; that is what the
  // skipping below tests. Child elements with other tags, such as LINK, are passed over.
  ComPtr<IFAPage> current;
  for (const auto& child : element.Nodes()) {
    if (child->Name() == u"NAME") {
      ICFApplication& app = application();
      // The name becomes the page file's name: one that is no page name takes a default one.
      const std::string name = utf8(child->Value());
      current = app.AddPage(app.UniquePageName(Application::IsValidPageName(name) ? name : ""), "", x, y, true);
    } else if (!current) {
      continue;
    } else if (child->Name() == u"DESCRIPTION") {
      setText(current.get(), &IFAPage::put_Description, child->Value());
    } else if (child->Name() == u"HTML") {
      // The path comes from the new page, not from the document, so a page that was renamed on
      // pasting writes to its own file.
      modFileSystem::SaveFileText(PageFilePath(*current.get()), utf8(child->Value()));
    }
  }
  return current;
}

}  // namespace

void SetApplication(ICFApplication* application) { g_application = application; }

std::string PageFilePath(IFAPage& rPage) {
  std::string folder = application().ModelFolder();
  // Adds the separator only where it is missing: "/apps/shop" and "/apps/shop/" both give
  // "/apps/shop/index.htm" for the file index.htm.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + utf8(textOf(&rPage, &IFAPage::get_HtmlFile));
}

std::vector<uint8_t> DynamoClipboardData(IFADynamo& rDynamo, int16_t iFormat) {
  // The companion text is a script call: a dynamo named Orders gives RunDynamo("Orders") between
  // script delimiters.
  if (isText(iFormat)) return utf8Bytes("<%RunDynamo(\"" + utf8(textOf(&rDynamo, &IFADynamo::get_Name)) + "\")%>");
  if (!isDocument(iFormat)) return {};
  std::u16string out(kHead);
  out.append(u"<DYNAMO>");
  leaf(out, u"NAME", textOf(&rDynamo, &IFADynamo::get_Name));
  leaf(out, u"DESCRIPTION", textOf(&rDynamo, &IFADynamo::get_Description));
  leaf(out, u"SQL", textOf(&rDynamo, &IFADynamo::get_SQL));
  leaf(out, u"DSN", textOf(&rDynamo, &IFADynamo::get_DSN));
  leaf(out, u"USERID", textOf(&rDynamo, &IFADynamo::get_UserID));
  // The password stays with the model.
  leaf(out, u"PASSWORD", u"");
  leaf(out, u"CONNECTSTRING", textOf(&rDynamo, &IFADynamo::get_ConnectString));
  // The three data formats sit one level deeper than the other leaves; PasteDynamo looks for them
  // only inside DEFINITION.
  out.append(u"<DEFINITION>");
  leaf(out, u"HEADER", textOf(&rDynamo, &IFADynamo::get_DataHeader));
  leaf(out, u"BODY", textOf(&rDynamo, &IFADynamo::get_DataRowFmt));
  leaf(out, u"FOOTER", textOf(&rDynamo, &IFADynamo::get_DataFooter));
  out.append(u"</DEFINITION></DYNAMO>").append(kTail);
  return clsCFDocument::BytesOfText(out);
}

// Gives the bare PAGE element, without the CF_FGW head and tail that PageClipboardData puts around
// the same text.
std::vector<uint8_t> PageElement(IFAPage& rPage, int16_t iFormat) {
  if (isText(iFormat)) return utf8Bytes(PageFilePath(rPage));
  if (!isDocument(iFormat)) return {};
  return clsCFDocument::BytesOfText(pageElement(rPage));
}

std::vector<uint8_t> PageClipboardData(IFAPage& rPage, int16_t iFormat) {
  if (isText(iFormat)) return utf8Bytes(PageFilePath(rPage));
  if (!isDocument(iFormat)) return {};
  std::u16string out(kHead);
  out.append(pageElement(rPage)).append(kTail);
  return clsCFDocument::BytesOfText(out);
}

std::vector<uint8_t> PagesClipboardData(const std::vector<std::string>& sPageNames, int16_t iFormat) {
  if (isText(iFormat)) {
    std::vector<std::string> paths;
    // One unknown name throws out of the loop, so the caller gets the whole list or nothing.
    for (const std::string& name : sPageNames) paths.push_back(PageFilePath(*pageNamed(name).get()));
    return utf8Bytes(joinLines(paths));
  }
  if (!isDocument(iFormat)) return {};
  std::u16string out(kHead);
  // The PAGES wrapper is there even for a single name, so such a document goes to PastePages and
  // not to PastePage.
  out.append(u"<PAGES>");
  for (const std::string& name : sPageNames) out.append(pageElement(*pageNamed(name).get()));
  out.append(u"</PAGES>").append(kTail);
  return clsCFDocument::BytesOfText(out);
}

bool CopyDynamoToClipboard(IFADynamo& rDynamo) {
  // The bytes are made inside the body so that a failure of the model falls under
  // copyToClipboard's catch and comes back as False.
  return copyToClipboard([&](clsCustomClipboard& clipboard) {
    const std::vector<uint8_t> document = DynamoClipboardData(rDynamo, modGlobal::gCF_FGW());
    const std::vector<uint8_t> text = DynamoClipboardData(rDynamo, clsCustomClipboard::CF_TEXT);
    const bool placed = clipboard.SetBinaryData(modGlobal::gCF_FGW(), document);
    return clipboard.SetTextData(clsCustomClipboard::CF_TEXT, std::string(text.begin(), text.end())) && placed;
  });
}

bool CopyPageToClipboard(IFAPage& rPage, int32_t lDropEffect) {
  return copyToClipboard([&](clsCustomClipboard& clipboard) {
    return placePages(clipboard, PageClipboardData(rPage, modGlobal::gCF_FGW()), {PageFilePath(rPage)}, lDropEffect);
  });
}

bool CopyPagesToClipboard(const std::vector<std::string>& sPageNames, int32_t lDropEffect) {
  return copyToClipboard([&](clsCustomClipboard& clipboard) {
    std::vector<std::string> paths;
    // The paths are collected apart from the document because placePages uses them twice, as text
    // and as a file list.
    for (const std::string& name : sPageNames) paths.push_back(PageFilePath(*pageNamed(name).get()));
    return placePages(clipboard, PagesClipboardData(sPageNames, modGlobal::gCF_FGW()), paths, lDropEffect);
  });
}

std::unique_ptr<clsCFDocument> GetClipboardCFDocument() {
  clsCustomClipboard& clipboard = modGlobal::gClipboard();
  // A clipboard that the caller had already opened is used as it is and left open; only one opened
  // here is closed below.
  const bool wasOpen = clipboard.IsClipboardOpen();
  std::unique_ptr<clsCFDocument> document;
  try {
    if (!wasOpen) clipboard.ClipboardOpen(0);
    std::vector<uint8_t> bytes;
    if (clipboard.GetBinaryData(modGlobal::gCF_FGW(), bytes)) {
      document = std::make_unique<clsCFDocument>();
      document->XML(clsCFDocument::TextOfBytes(bytes));
    }
  } catch (const std::exception&) {
    // Drops a document whose text failed to parse, so the caller never receives a half-filled one.
    document.reset();
  }
  if (!wasOpen) clipboard.ClipboardClose();
  return document;
}

ComPtr<IFADynamo> PasteDynamo(clsCFDocument* rCFDoc) {
  if (rCFDoc == nullptr || rCFDoc->ObjectName() != "DYNAMO") return {};
  ComPtr<IFADynamoMgr> manager;
  check(model().get_DynamoMgr(manager.put()));
  ComPtr<IFADynamoCollection> dynamos;
  check(manager->get_Dynamos(dynamos.put()));
  ComPtr<IFADynamo> current;
  // The document's own order drives the work: NAME adds a dynamo, and each later leaf is written
  // straight to it. Tags not named below are ignored. A setter that fails throws, and the dynamo
  // added before it is not removed here.
  for (const auto& child : rCFDoc->ObjectRoot()->Nodes()) {
    const std::u16string& tag = child->Name();
    if (tag == u"NAME") {
      BSTR name = platform::toBstr(application().UniqueDynamoName(utf8(child->Value())));
      const HRESULT hr = dynamos->Add(name, current.put());
      SysFreeString(name);
      check(hr);
      continue;
    }
    // A leaf before the first NAME has no dynamo to go to.
    if (!current) continue;
    IFADynamo* dynamo = current.get();
    if (tag == u"DESCRIPTION") setText(dynamo, &IFADynamo::put_Description, child->Value());
    else if (tag == u"SQL") setText(dynamo, &IFADynamo::put_SQL, child->Value());
    else if (tag == u"DSN") setText(dynamo, &IFADynamo::put_DSN, child->Value());
    else if (tag == u"USERID") setText(dynamo, &IFADynamo::put_UserID, child->Value());
    else if (tag == u"PASSWORD") setText(dynamo, &IFADynamo::put_Password, child->Value());
    else if (tag == u"CONNECTSTRING") setText(dynamo, &IFADynamo::put_ConnectString, child->Value());
    else if (tag == u"DEFINITION") {
      // Mirrors DynamoClipboardData: HEADER, BODY and FOOTER go back to the properties they were
      // read from, DataHeader, DataRowFmt and DataFooter.
      for (const auto& part : child->Nodes()) {
        if (part->Name() == u"HEADER") setText(dynamo, &IFADynamo::put_DataHeader, part->Value());
        else if (part->Name() == u"BODY") setText(dynamo, &IFADynamo::put_DataRowFmt, part->Value());
        else if (part->Name() == u"FOOTER") setText(dynamo, &IFADynamo::put_DataFooter, part->Value());
      }
    }
  }
  return current;
}

void PastePages(clsCFDocument* rCFDoc, int32_t x, int32_t y) {
  if (rCFDoc == nullptr || rCFDoc->ObjectName() != "PAGES") return;
  for (const auto& child : rCFDoc->ObjectRoot()->Nodes()) {
    if (child->Name() != u"PAGE") continue;
    pastePageElement(*child, x, y);
    // Each PAGE moves the next one on so that they do not cover each other: starting at 100, 50,
    // the pages land at 100, 50, then 140, 60, then 180, 70. The step is taken even when no page
    // was added.
    x += 40;
    y += 10;
  }
}

ComPtr<IFAPage> PastePage(clsCFDocument* rCFDoc, int32_t x, int32_t y) {
  if (rCFDoc == nullptr || rCFDoc->ObjectName() != "PAGE") return {};
  // Here the root is itself the PAGE element, while in a PAGES document the pages are its
  // children.
  return pastePageElement(*rCFDoc->ObjectRoot(), x, y);
}

}  // namespace modCF
