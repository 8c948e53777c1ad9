#pragma once
// Everything a client of the HTML form model server needs: the type library's identifier and
// every interface with its class identifier. The designer creates HtmlDocument; the other objects
// come from it.
#include "IHtmlDocument.h"
#include "IHtmlFormCollection.h"
#include "IHtmlForm.h"
#include "IHtmlInputCollection.h"
#include "IHtmlInput.h"
#include "IHtmlOptionCollection.h"
#include "IHtmlOption.h"

// {3A52CC82-786E-4C2F-9D65-D9B5F4692239}, version 1.0
inline const GUID LIBID_FGAUTOHTMLDOCMODELLib = {0x3A52CC82, 0x786E, 0x4C2F, {0x9D, 0x65, 0xD9, 0xB5, 0xF4, 0x69, 0x22, 0x39}};
