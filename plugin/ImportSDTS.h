// The ImportSDTS module: the import object the host drives, the module's application object,
// and (from sdts/) the exported readers.
#pragma once

#include "plugin/CImportSDTSApp.h"
#include "plugin/ZlImportSDTS.h"
#include "sdts/ImportSDTSExports.h"
