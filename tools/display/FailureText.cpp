/*
 * Sorts a caught exception by its type and turns it into one line of plain words, with the layers'
 * own text kept apart. DescribeFailure hands it to describe, which rethrows it, lets the first
 * matching handler fill the result and calls itself for the cause inside a host exception. Reader
 * exceptions get their words from PlainReaderText, file errors from an error number, a search in
 * library texts or a fresh attempt to open the path. The yes-or-no functions sort the same
 * exceptions by rethrowing; some judge the outermost one only, others follow the causes inwards.
 */
#include "tools/display/FailureText.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/BaseException.h"
#include "base/ProcessTerminatedException.h"
#include "base/ZlCreateFileException.h"
#include "base/ZlFileNotFoundException.h"
#include "base/ZlIncorrectCoorSysException.h"
#include "base/ZlIncorrectFileFormatException.h"
#include "base/ZlNotEnoughFreeDiskSpaceException.h"
#include "base/ZlOpenFileException.h"
#include "base/ZlReprojectionImpossibleException.h"
#include "base/ZlWriteFileException.h"
#include "iso8211/sio_Exception.h"
#include "plugin/ImportTexts.h"
#include "sdts/ModuleError.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"
#include "tools/input/SpecialFiles.h"

namespace {

const char* kindName(sio_Exception::exception_type type) {
    switch (type) {
        case sio_Exception::not_found:
            return "not_found";
        case sio_Exception::cannot_open:
            return "cannot_open";
        case sio_Exception::read_error:
            return "read_error";
        case sio_Exception::unknown_format:
            return "unknown_format";
    }
    // Reached for a value that none of the cases names.
    return "unknown";
}

std::string trimmed(const std::string& text) {
    // Cuts blanks at the end only, so "Can't open file \n" becomes "Can't open file"; a text of
    // nothing but blanks becomes "".
    const size_t end = text.find_last_not_of(" \t\n");
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// What an allocation the system refused is called.
constexpr const char* kOutOfMemory =
    "not enough memory (the system refused an allocation; see ulimit -v and the memory free)";

// The errors a file operation reports that a person can act on.
constexpr int kSystemErrors[] = {ENOSPC, EDQUOT,  EFBIG,  EROFS,  EACCES,       EPERM, EIO,
                                 ENOENT, ENOTDIR, EISDIR, EMFILE, ENAMETOOLONG, ENXIO};

// The transfer reader's exception as the layers gave it: "sio_Exception (<kind>): <message>".
std::string describeDetail(const sio_Exception& e) {
    return std::string("sio_Exception (") + kindName(e.type) +
           "): " + (e.message.empty() ? "no message" : e.message);
}

// The plain words of one failure; inner causes follow after ": ".
FailureText describe(const std::exception_ptr& failure) {
    FailureText out;
    try {
        // Rethrowing gives access to the type behind the pointer, which must not be null;
        // DescribeFailure and the recursive call check that first. Handlers are tried in order, so
        // ModuleError has to stand before its base sio_Exception, and bad_alloc before
        // std::exception.
        std::rethrow_exception(failure);
    } catch (const ToolError& e) {
        out.plain = e.what();
        out.detail = e.detail();
        out.namesFile = true;
        return out;
    } catch (const BaseException& e) {
        out.detail = std::string(e.typeName()) + ": " + e.fullMessage();
        // The cause is described first because the branches below append its words, use them
        // instead of their own or take over its moduleFile. An import error around a reader's
        // unknown_format without a message gives "the import failed: unknown cell format".
        const FailureText inner = e.inner() ? describe(e.inner()) : FailureText();
        const std::string cause = inner.plain.empty() ? "" : ": " + inner.plain;
        out.hasCause = !cause.empty();
        if (const auto* f = dynamic_cast<const ZlFileNotFoundException*>(&e)) {
            out.plain = f->path() + ": no such file or directory";
            out.namesFile = true;
        } else if (const auto* o = dynamic_cast<const ZlOpenFileException*>(&e)) {
            // The reason comes from opening the path again now, not from the exception; when that
            // attempt finds nothing wrong, the text ends after "cannot open it".
            const std::string why = OpenFailureText(o->path());
            out.plain = o->path() + ": cannot open it" + (why.empty() ? "" : ": " + why);
            out.namesFile = true;
        } else if (const auto* c = dynamic_cast<const ZlCreateFileException*>(&e)) {
            // The error number where the host kept it; else GDAL's and libtiff's texts.
            const std::string why = c->systemError()
                                        ? SystemReason(c->systemError())
                                        : SystemReasonIn(c->detail() + " " + e.fullMessage());
            out.plain = c->path() + ": cannot create the file" + (why.empty() ? "" : ": " + why);
            out.namesFile = true;
        } else if (const auto* w = dynamic_cast<const ZlWriteFileException*>(&e)) {
            const std::string why = w->systemError()
                                        ? SystemReason(w->systemError())
                                        : SystemReasonIn(w->detail() + " " + e.fullMessage());
            out.plain = w->path() + ": cannot write the file" + (why.empty() ? "" : ": " + why);
            out.namesFile = true;
        } else if (const auto* s = dynamic_cast<const ZlNotEnoughFreeDiskSpaceException*>(&e)) {
            std::string needed;
            std::string free;
            FormatMebibytesApart(s->requiredBytes(), s->freeBytes(), needed, free);
            out.plain =
                "not enough free space: it needs up to " + needed + ", " + free + " are free";
        } else if (const auto* cs = dynamic_cast<const ZlIncorrectCoorSysException*>(&e)) {
            out.plain = "cannot read the coordinate system \"" + cs->text() + "\"" +
                        (cs->detail().empty() ? "" : ": " + cs->detail());
        } else if (dynamic_cast<const ZlReprojectionImpossibleException*>(&e)) {
            // Looks at the direct cause only; an output failure wrapped one level deeper keeps the
            // reprojection's words, with the cause appended.
            if (e.inner() && IsOutputFailure(e.inner())) {
                // The output could not be written (a full disk): that is the failure, not the
                // coordinate system.
                out.plain = inner.plain;
                // Goes with the words: when they already start with a path, the caller must not
                // put another file name in front.
                out.namesFile = inner.namesFile;
            } else {
                // The host's own reason, when it gives one, says why; the plug-in's "Importing
                // error" says only that it failed.
                const std::string& m = e.message();
                out.plain = (m.empty() || m == "Importing error"
                                 ? "the grid cannot be brought into the target coordinate system"
                                 : m) +
                            cause;
            }
        } else if (const auto* ff = dynamic_cast<const ZlIncorrectFileFormatException*>(&e)) {
            // message() is asked only when there is one; without it m is empty and the text for an
            // unreadable transfer is used.
            const std::string m = ff->hasMessage() ? ff->message() : "";
            if (m == msgError_CannotImportFile) {
                out.plain = "not an SDTS module file";
            } else if (m.empty()) {
                out.plain = "not a transfer the import can read" + cause;
            } else if (m == msgError_Importing && e.inner() && IsMemoryFailure(e.inner())) {
                out.plain = inner.plain;
            } else if (m == msgError_Importing && !inner.moduleFile.empty()) {
                // The reader's own words say it all: which row of which module, and what.
                out.plain = inner.plain;
                // namesFile stays false here, so putting the module's name in front of the words
                // is left to the caller.
                out.moduleFile = inner.moduleFile;
            } else if (m == msgError_Importing) {
                out.plain = "the import failed" + cause;
            } else {
                out.plain = m + cause;
            }
        } else if (dynamic_cast<const ProcessTerminatedException*>(&e)) {
            out.plain = "stopped";
        } else {
            // Host exceptions with no branch of their own keep their message, followed by the
            // cause.
            out.plain = e.message() + cause;
        }
        return out;
    } catch (const sdts::ModuleError& e) {
        // The reader names the module and says what is wrong in it (the row, for the cells).
        out.plain = e.moduleFile().empty() ? PlainReaderText(e) : e.detail();
        out.moduleFile = e.moduleFile();
        out.detail = describeDetail(e);
        return out;
    } catch (const sio_Exception& e) {
        out.plain = PlainReaderText(e);
        out.detail = describeDetail(e);
        return out;
    } catch (const std::bad_alloc& e) {
        out.plain = kOutOfMemory;
        out.detail = e.what();
        return out;
    } catch (const std::exception& e) {
        out.plain = e.what();
        return out;
    } catch (...) {
        // Catches what derives from none of the types above, a thrown number for instance, so that
        // such a failure still gets a text.
        out.plain = "unknown failure";
        return out;
    }
}

}  // namespace

FailureText DescribeFailure(const std::exception_ptr& failure) {
    // Rethrowing a null pointer is undefined, so null is answered here. The values follow the
    // order of FailureText's members; a member added between them would shift the rest.
    if (!failure) return {"unknown failure", "", false, false, ""};
    return describe(failure);
}

std::string PlainReaderText(const sio_Exception& e) {
    const std::string message = trimmed(e.message);
    // The reader's texts for a module it cannot open end where a file name would follow.
    const bool saysLittle =
        message.empty() || message == "Couldn't open file" || message == "Can't open file";
    switch (e.type) {
        case sio_Exception::cannot_open:
            return saysLittle ? "a module file cannot be opened" : message;
        case sio_Exception::not_found:
            // Here the message does not replace the plain words but follows them: "XYZ" gives "a
            // field the import needs is missing (XYZ)".
            return "a field the import needs is missing" + (saysLittle ? "" : " (" + message + ")");
        case sio_Exception::unknown_format:
            return saysLittle ? "unknown cell format" : message;
        case sio_Exception::read_error:
            return saysLittle ? "the data cannot be read" : message;
    }
    // For a type that none of the cases names.
    return saysLittle ? "the transfer cannot be read" : message;
}

std::string SystemReason(int error) {
    const std::string reason = SystemErrorText(error);
    return error == EFBIG ? reason + " (past the file size limit, see ulimit -f)" : reason;
}

std::string SystemReasonIn(const std::string& text) {
    const std::string lower = LowerCase(text);
    // The order of kSystemErrors decides, not the place in the text: one holding both "Permission
    // denied" and "No space left on device" gives the latter, as ENOSPC comes first. Both sides
    // are lowered because the libraries may capitalise the system's words differently.
    for (int error : kSystemErrors) {
        if (lower.find(LowerCase(SystemErrorText(error))) != std::string::npos) {
            return SystemReason(error);
        }
    }
    return "";
}

bool IsSourceFailure(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        // Only the outermost exception counts: a reader exception inside a reprojection failure
        // gives false.
        std::rethrow_exception(failure);
    } catch (const sio_Exception&) {
        return true;
    } catch (const ZlFileNotFoundException&) {
        return true;
    } catch (const ZlOpenFileException&) {
        return true;
    } catch (const ZlIncorrectFileFormatException&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool IsMemoryFailure(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const BaseException& e) {
        // Follows the causes until a bad_alloc is found; a host exception without a cause, or an
        // exception of another type, ends the search with false.
        return e.inner() && IsMemoryFailure(e.inner());
    } catch (...) {
        return false;
    }
}

bool IsModuleMissing(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const sio_Exception& e) {
        // The kind decides, so a ModuleError of kind cannot_open counts as well, while a
        // read_error ends the search with false, even deep inside host exceptions.
        return e.type == sio_Exception::cannot_open;
    } catch (const BaseException& e) {
        return e.inner() && IsModuleMissing(e.inner());
    } catch (...) {
        return false;
    }
}

bool IsDestinationFailure(const std::exception_ptr& failure) {
    if (!failure) return false;
    const auto ofTheVolume = [](int error) {
        // EFBIG and EIO are not in this set, nor is 0, which stands for a failure whose error
        // number the host did not keep.
        return error == ENOSPC || error == EDQUOT || error == EROFS || error == EACCES;
    };
    try {
        std::rethrow_exception(failure);
    } catch (const ZlNotEnoughFreeDiskSpaceException&) {
        return true;
    } catch (const ZlCreateFileException& e) {
        // This answer is final: the handler stands before the one for BaseException, so a create
        // failure with another error number gives false without a look at its cause. The write
        // failure below works alike.
        return ofTheVolume(e.systemError());
    } catch (const ZlWriteFileException& e) {
        return ofTheVolume(e.systemError());
    } catch (const BaseException& e) {
        return e.inner() && IsDestinationFailure(e.inner());
    } catch (...) {
        return false;
    }
}

bool IsOutputFailure(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        // Judges the outermost exception only, whatever its error number; describe therefore
        // passes the cause of a reprojection failure, not the failure itself.
        std::rethrow_exception(failure);
    } catch (const ZlNotEnoughFreeDiskSpaceException&) {
        return true;
    } catch (const ZlCreateFileException&) {
        return true;
    } catch (const ZlWriteFileException&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::string OpenFailureText(const std::string& path) {
    // O_NOCTTY keeps a terminal device from becoming the process's controlling terminal, and
    // O_CLOEXEC keeps the descriptor from passing to a program started by another thread
    // meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // errno is read at once, before another call can overwrite it; no descriptor is open on this
    // path, so there is none to close.
    if (fd < 0) return SystemErrorText(errno);
    struct stat st {};
    // Asks the open descriptor rather than the path, so the answer is about the very file that was
    // opened, even if the path is replaced meanwhile. If fstat fails, the result is "".
    const std::string kind = ::fstat(fd, &st) == 0 ? SpecialFileText(st.st_mode) : "";
    ::close(fd);
    return kind;
}
