// The texts of failing disk operations, and raising them as EInOutError.
#pragma once

#include <string>

#include "base/exceptions.h"

// Classic I/O error numbers that have a text of their own.
enum : int {
    IOERR_FILE_NOT_FOUND = 2,
    IOERR_ACCESS_DENIED = 5,
    IOERR_READ_BEYOND_EOF = 100,
    IOERR_DISK_FULL = 112,
};

// Text of an I/O error number: "File not found", "File access denied", "Disk full",
// "Read beyond end of file", or "I/O error %d".
std::string IOErrorText(int code);

// The text of a system errno value: the classic text it maps to, with what the error
// means where the classic text alone would hide it ("File access denied (the file system
// is read-only)", "I/O error 40 (Too many levels of symbolic links)").
std::string OSErrorText(int err);

// Raises EInOutError for a system errno value, mapped to the classic numbers above, with
// OSErrorText's message.
[[noreturn]] void RaiseOSError(int err);
// Raises EInOutError for a classic I/O error number.
[[noreturn]] void RaiseInOutError(int code);
// The same with the cause, which the message adds in parentheses: "File access denied
// (the file is read-only)".
[[noreturn]] void RaiseInOutError(int code, const std::string& cause);

// Why a disk operation failed, in the program's words and language, for a message of the
// program's own that names the file ("No se pudo leer X: el archivo no existe"); the
// exception's own text (IOErrorText) is the platform's, which stays as it is.
std::string IOErrorCause(const EInOutError& e);
// The reason an exception gives, for a message of the program's own: IOErrorCause for a
// failed disk operation, the exception's text for anything else.
std::string ReasonOf(const std::exception& e);
