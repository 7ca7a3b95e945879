/*
 * Hands a fixed message to BaseException and keeps no state.
 */
#include "base/ProcessTerminatedException.h"

ProcessTerminatedException::ProcessTerminatedException()
    : BaseException("The operation was stopped at the user's request") {}
