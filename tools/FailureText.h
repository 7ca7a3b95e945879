// The text of a caught failure for the one error line a person reads.
#pragma once

#include <exception>
#include <string>

// The host's exceptions as "<type>: <message (caused by: ...)>", the transfer reader's as
// "sio_Exception (<kind>): <message>", the program's own errors and other exceptions by
// their message alone.
std::string DescribeFailure(const std::exception_ptr& failure);

// True when failure is the transfer reader's exception of the kind cannot_open (a module
// file missing or unreadable).
bool IsModuleOpenFailure(const std::exception_ptr& failure);
