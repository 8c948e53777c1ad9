#pragma once
// Everything a client of the utility server needs: the type library's identifier and every
// interface with its class identifier. Every class is created by its class identifier.
#include "IComDlg.h"
#include "IFAUtility.h"
#include "IFAVersionInfo.h"
#include "IFolderWatcher.h"
#include "IObjectVector.h"

// {194529E5-6253-4ACA-8A22-32F79389EA97}, version 1.0
inline const GUID LIBID_FGAUTOUTILITYLib = {0x194529E5, 0x6253, 0x4ACA, {0x8A, 0x22, 0x32, 0xF7, 0x93, 0x89, 0xEA, 0x97}};
