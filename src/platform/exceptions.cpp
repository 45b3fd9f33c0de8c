#include "platform/exceptions.h"

#include <cerrno>

std::string IOErrorText(int code) {
    switch (code) {
        case IOERR_FILE_NOT_FOUND:
            return "File not found";
        case IOERR_ACCESS_DENIED:
            return "File access denied";
        case IOERR_READ_BEYOND_EOF:
            return "Read beyond end of file";
        case IOERR_DISK_FULL:
            return "Disk full";
        default:
            return "I/O error " + std::to_string(code);
    }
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
            throw EInOutError(err, "I/O error " + std::to_string(err));
    }
}
