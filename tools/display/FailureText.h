// The text of a caught failure for the one error line a person reads: what is wrong in plain
// words (the system's reason where there is one), and apart from it the failure as the
// layers gave it, for --verbose.
#pragma once

#include <exception>
#include <string>

class sio_Exception;

struct FailureText {
    // Plain words: no exception class names, no chain of GDAL or libtiff messages.
    std::string plain;
    // The failure as the layers reported it: "<type>: <message (caused by: ...)>" for the
    // host's exceptions, "sio_Exception (<kind>): <message>" for the transfer reader's.
    std::string detail;
    // True when plain starts with the file concerned (the host's exceptions that carry a
    // path); otherwise the caller names the file.
    bool namesFile = false;
    // True when the failure carries its cause (an inner exception), whose words plain ends
    // with.
    bool hasCause = false;
    // The module file (name only, e.g. "8821CEL0.DDF") that the transfer reader found at fault
    // when plain says what is wrong in it (a row that ends early, say); "" otherwise. The
    // caller names it in the transfer's directory.
    std::string moduleFile;
};

FailureText DescribeFailure(const std::exception_ptr& failure);

// The transfer reader's exception in plain words.
std::string PlainReaderText(const sio_Exception& e);

// The system's reason for an errno value in plain words ("no space left on device"; a file
// too large also says that the file size limit was passed).
std::string SystemReason(int error);

// The system's reason that a text of GDAL or libtiff carries ("...:No space left on device;
// TIFFAppendToStrip:..." gives "no space left on device"); "" when it names none. Only for
// texts the program did not make: the host's own failures carry their error number.
std::string SystemReasonIn(const std::string& text);

// True when the failure concerns the transfer being read rather than the output: the
// transfer reader's exception, a source file missing or unreadable, a file the import
// cannot read. The program then looks at the transfer itself to say what is wrong.
bool IsSourceFailure(const std::exception_ptr& failure);

// True when the failure is an allocation the system refused (std::bad_alloc), itself or as the
// cause of the host's exception.
bool IsMemoryFailure(const std::exception_ptr& failure);

// True when the failure is the transfer reader's finding a module it cannot open (missing, a
// directory, a FIFO, ...): the program's checks of the transfer then say what is missing.
bool IsModuleMissing(const std::exception_ptr& failure);

// True when the failure is the destination's rather than this output's: its volume full (also
// by quota) or read-only, its directory not writable, as the system's error of a file that
// cannot be created or written says. Every other output into it would fail alike.
bool IsDestinationFailure(const std::exception_ptr& failure);

// True when the failure concerns the output: not enough free space, a file that cannot be
// created or written.
bool IsOutputFailure(const std::exception_ptr& failure);

// Why path cannot be opened for reading, in the system's words ("permission denied"), or
// "is a FIFO (named pipe), not a regular file" and the like for what is not a regular file or
// a directory; "" when it can be. Opens without waiting (O_NONBLOCK), so a FIFO is not waited
// on.
std::string OpenFailureText(const std::string& path);
