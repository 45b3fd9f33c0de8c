#include "platform/exceptions.h"

#include <cerrno>
#include <cstring>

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

void RaiseInOutError(int code, const std::string& cause) {
    throw EInOutError(code, IOErrorText(code) + " (" + cause + ")");
}

namespace {

// The classic number a system error maps to, or 0 when it keeps its own.
int ClassicCode(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
            return IOERR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case EEXIST:
            return IOERR_ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return IOERR_DISK_FULL;
        default:
            return 0;
    }
}

// What a system error means, where its classic text does not say it; empty where it does.
std::string Cause(int err) {
    switch (err) {
        case ENOENT:
        case EACCES:
        case ENOSPC:
            return {};
        case ENOTDIR:
            return "a part of the path is not a folder";
        case ENAMETOOLONG:
            return "the name is too long";
        case EPERM:
            return "the operation is not permitted";
        case EROFS:
            return "the file system is read-only";
        case EISDIR:
            return "it is a folder";
        case ETXTBSY:
            return "the file is a running program";
        case EEXIST:
            return "no free name for a temporary file";
        case EDQUOT:
            return "the disk quota is used up";
        case EFBIG:
            return "the file is too large for the file system";
        default:
            return std::strerror(err);
    }
}

}  // namespace

std::string OSErrorText(int err) {
    const int code = ClassicCode(err);
    // Not through IOErrorText alone: an errno may equal a classic number with a text of
    // its own (EIO is 5, "File access denied"), and would then show that wrong text.
    const std::string text =
        code != 0 ? IOErrorText(code) : Format(Tr("platform", "I/O error %1"), err);
    const std::string cause = Cause(err);
    return cause.empty() ? text : text + " (" + cause + ")";
}

void RaiseOSError(int err) {
    if (err == ENOMEM) throw EOutOfMemory();
    const int code = ClassicCode(err);
    throw EInOutError(code != 0 ? code : err, OSErrorText(err));
}
