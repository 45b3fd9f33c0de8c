#include "platform/exceptions.h"

#include <cerrno>

#include "platform/translate.h"

std::string IOErrorText(int code) {
    switch (code) {
        case IOERR_FILE_NOT_FOUND:
            return Tr("platform", "File not found");
        case IOERR_ACCESS_DENIED:
            return Tr("platform", "File access denied");
        case IOERR_READ_BEYOND_EOF:
            return Tr("platform", "Read beyond end of file");
        case IOERR_DISK_FULL:
            return Tr("platform", "Disk full");
        default:
            return Format(Tr("platform", "I/O error %1"), code);
    }
}

std::string IOErrorCause(const EInOutError& e) {
    switch (e.ErrorCode) {
        case IOERR_FILE_NOT_FOUND:
            return Tr("platform", "el archivo no existe");
        case IOERR_ACCESS_DENIED:
            return Tr("platform", "no hay permiso para usar el archivo");
        case IOERR_READ_BEYOND_EOF:
            return Tr("platform", "el archivo termina antes de lo esperado");
        case IOERR_DISK_FULL:
            return Tr("platform", "el disco está lleno");
        default:
            return Format(Tr("platform", "error de entrada y salida %1"), e.ErrorCode);
    }
}

std::string ReasonOf(const std::exception& e) {
    if (const auto* io = dynamic_cast<const EInOutError*>(&e)) {
        // A message that already names the file ("path: File not found") keeps its text.
        if (std::string(io->what()) == IOErrorText(io->ErrorCode)) return IOErrorCause(*io);
    }
    return e.what();
}

void RaiseInOutError(int code) {
    throw EInOutError(code, IOErrorText(code));
}

void RaiseOSError(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
            RaiseInOutError(IOERR_FILE_NOT_FOUND);
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case EEXIST:
            RaiseInOutError(IOERR_ACCESS_DENIED);
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            RaiseInOutError(IOERR_DISK_FULL);
        case ENOMEM:
            throw EOutOfMemory();
        // Not through RaiseInOutError: an errno may equal a classic number with a text of
        // its own (EIO is 5, "File access denied"), and would then show that wrong text.
        default:
            throw EInOutError(err, Format(Tr("platform", "I/O error %1"), err));
    }
}
