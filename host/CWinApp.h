// Least stand-in for the windowing framework's application class: the module's application
// object derives from it and overrides the start-up hook.
#pragma once

class CWinApp {
public:
    CWinApp() = default;
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Start-up hook; non-zero means the application may go on.
    virtual int InitInstance();
};
