// The module's application object for the windowing framework. It holds no import state.
#pragma once

#include "host/CWinApp.h"

class CImportSDTSApp : public CWinApp {
public:
    CImportSDTSApp() = default;
    int InitInstance() override;
};

// Constructed when the module is loaded, destroyed when it is unloaded.
extern CImportSDTSApp theApp;
