/*
 * Runs the base class's start-up and returns 1 whatever that returned.
 */
#include "plugin/CImportSDTSApp.h"

CImportSDTSApp theApp;

int CImportSDTSApp::InitInstance() {
    CWinApp::InitInstance();
    return 1;
}
