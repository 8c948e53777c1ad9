#pragma once
// The clipboard document routines: documents of a dynamo, a page or several pages written as
// bytes per clipboard format, put on the clipboard, taken off it and turned back into dynamos
// and pages of the open application. Format ids are CF_TEXT (1) or the designer's own
// (modGlobal::gCF_FGW); the designer's format carries the document's UTF-16LE bytes, CF_TEXT
// the companion text's UTF-8 bytes, on the clipboard and in drag data alike.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/comptr.h"

class IFADynamo;
class IFAModel;
class IFAPage;
class clsCFDocument;

// What these routines use of the application object.
class ICFApplication {
 public:
  virtual ~ICFApplication() = default;
  // The open model; null when none is open.
  virtual IFAModel* Model() = 0;
  // The open application's folder.
  virtual std::string ModelFolder() = 0;
  virtual std::string UniqueDynamoName(const std::string& sName) = 0;
  virtual std::string UniquePageName(const std::string& sName) = 0;
  // Adds a page at x, y of the graph's visible area (repainting the graph when asked); none when
  // the user cancelled.
  virtual platform::ComPtr<IFAPage> AddPage(const std::string& sName, const std::string& sDescription, int32_t x,
                                            int32_t y, bool bRepaint) = 0;
};

namespace modCF {

// The application object registers itself here; null forgets it.
void SetApplication(ICFApplication* application);

// The path of a page's HTML file in the open application's folder.
std::string PageFilePath(IFAPage& rPage);

// Empty for any other format. Failures of the model raise RaisedError.
std::vector<uint8_t> DynamoClipboardData(IFADynamo& rDynamo, int16_t iFormat);
std::vector<uint8_t> PageElement(IFAPage& rPage, int16_t iFormat);
std::vector<uint8_t> PageClipboardData(IFAPage& rPage, int16_t iFormat);
// A name that is no page of the open model raises RaisedError.
std::vector<uint8_t> PagesClipboardData(const std::vector<std::string>& sPageNames, int16_t iFormat);

// True when every format that counts was placed; any failure gives False. The clipboard is
// always closed again.
bool CopyDynamoToClipboard(IFADynamo& rDynamo);
bool CopyPageToClipboard(IFAPage& rPage, int32_t lDropEffect);
bool CopyPagesToClipboard(const std::vector<std::string>& sPageNames, int32_t lDropEffect);
// The designer's document on the clipboard; none when there is none or it cannot be read.
std::unique_ptr<clsCFDocument> GetClipboardCFDocument();

// Each reads only its own kind of document and ignores any other. A pasted page keeps its name,
// numbered when taken; a name that is no valid page name gives way to a default one.
platform::ComPtr<IFADynamo> PasteDynamo(clsCFDocument* rCFDoc);
void PastePages(clsCFDocument* rCFDoc, int32_t x, int32_t y);
platform::ComPtr<IFAPage> PastePage(clsCFDocument* rCFDoc, int32_t x, int32_t y);

}  // namespace modCF
