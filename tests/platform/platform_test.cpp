// The disk layer's error texts: system errors map to the classic I/O error texts, and any
// other error shows its own number.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/exceptions.h"

namespace {

// The classic text, and the cause where the classic text alone would hide it.
TEST(RaiseOSError, MapsSystemErrorsToTheirTexts) {
    const std::pair<int, std::string> cases[] = {
        {ENOENT, "File not found"},
        {ENOTDIR, "File not found (a part of the path is not a folder)"},
        {EACCES, "File access denied"},
        {EPERM, "File access denied (the operation is not permitted)"},
        {EROFS, "File access denied (the file system is read-only)"},
        {EISDIR, "File access denied (it is a folder)"},
        {ENOSPC, "Disk full"},
        {EDQUOT, "Disk full (the disk quota is used up)"},
        // Errors without a text of their own keep their number, also when it happens to
        // equal one of the classic numbers that have a text, and say what it means.
        {EIO, "I/O error 5 (" + std::string(std::strerror(EIO)) + ")"},
        {EXDEV, "I/O error 18 (" + std::string(std::strerror(EXDEV)) + ")"},
        {ELOOP, "I/O error 40 (" + std::string(std::strerror(ELOOP)) + ")"},
        {ENETDOWN, "I/O error 100 (" + std::string(std::strerror(ENETDOWN)) + ")"},
        {EHOSTDOWN, "I/O error 112 (" + std::string(std::strerror(EHOSTDOWN)) + ")"},
    };
    for (const auto& [err, text] : cases) {
        try {
            RaiseOSError(err);
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), text) << "errno " << err;
            EXPECT_EQ(OSErrorText(err), text);
        }
    }
}

TEST(RaiseInOutError, ClassicNumbersHaveTheirTexts) {
    const std::pair<int, std::string> cases[] = {
        {2, "File not found"}, {5, "File access denied"}, {100, "Read beyond end of file"},
        {112, "Disk full"},    {103, "I/O error 103"},
    };
    for (const auto& [code, text] : cases) {
        try {
            RaiseInOutError(code);
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), text);
            EXPECT_EQ(e.ErrorCode, code);
        }
    }
}

}  // namespace
