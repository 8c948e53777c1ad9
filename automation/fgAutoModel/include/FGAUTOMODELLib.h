#pragma once
// Everything a client of the model server needs: the type library's identifier and every
// interface with its class identifier. Clients create FAModel (and FAExpressionPart) by class
// identifier through the object library; every other object comes from them.
#include "FALogicalOp.h"
#include "FARelationalOp.h"
#include "IFADynamo.h"
#include "IFADynamoCollection.h"
#include "IFADynamoMgr.h"
#include "IFAExpression.h"
#include "IFAExpressionPart.h"
#include "IFALink.h"
#include "IFALinkCollection.h"
#include "IFAModel.h"
#include "IFAPage.h"
#include "IFAPageCollection.h"
#include "IFAScriptBlock.h"
#include "IFAScriptBlockCollection.h"
#include "IFAScriptMgr.h"

// {7282E8FA-5CDF-4875-BCF3-4E8EB2A3487C}, version 1.0
inline const GUID LIBID_FGAUTOMODELLib = {0x7282E8FA, 0x5CDF, 0x4875, {0xBC, 0xF3, 0x4E, 0x8E, 0xB2, 0xA3, 0x48, 0x7C}};

// The versioned program identifier of FAModel; the version-independent one does not resolve.
inline constexpr const char* kFAModelProgId = "KestrinFieldgate.Model.mir2";
