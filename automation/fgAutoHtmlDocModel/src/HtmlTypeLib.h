#pragma once
// The server's type library: the member table of each interface and the library registration
// writes.
#include "platform/com/dispatchtable.h"
#include "platform/com/typelib.h"

extern const platform::DispInterface kIHtmlDocumentTable;
extern const platform::DispInterface kIHtmlFormCollectionTable;
extern const platform::DispInterface kIHtmlFormTable;
extern const platform::DispInterface kIHtmlInputCollectionTable;
extern const platform::DispInterface kIHtmlInputTable;
extern const platform::DispInterface kIHtmlOptionCollectionTable;
extern const platform::DispInterface kIHtmlOptionTable;

extern const platform::TypeLibrary kFGAUTOHTMLDOCMODELLib;
