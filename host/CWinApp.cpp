/*
 * Supplies the default start-up hook, which reports success unless a derived class overrides it.
 */
#include "host/CWinApp.h"

CWinApp::~CWinApp() = default;

int CWinApp::InitInstance() {
    return 1;
}
