// The user stopped a running operation.
#pragma once

#include "base/BaseException.h"

class ProcessTerminatedException : public BaseException {
public:
    ProcessTerminatedException();
    const char* typeName() const noexcept override { return "ProcessTerminatedException"; }
};
