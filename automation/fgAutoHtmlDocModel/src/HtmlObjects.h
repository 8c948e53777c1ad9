/*
 * Declares one function per class, through which the class table in HtmlServer.cpp reaches the
 * factories while the implementing classes stay private to HtmlObjects.cpp.
 */
#pragma once
// The class factories of the server's seven classes.
#include "platform/com/guid.h"

HRESULT getHtmlDocumentClassObject(REFIID iid, void** out);
HRESULT getHtmlFormClassObject(REFIID iid, void** out);
HRESULT getHtmlInputClassObject(REFIID iid, void** out);
HRESULT getHtmlOptionClassObject(REFIID iid, void** out);
HRESULT getHtmlFormCollectionClassObject(REFIID iid, void** out);
HRESULT getHtmlInputCollectionClassObject(REFIID iid, void** out);
HRESULT getHtmlOptionCollectionClassObject(REFIID iid, void** out);
