// The disk layer's error texts: system errors map to the classic I/O error texts, and any
// other error shows its own number.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/exceptions.h"

namespace {

TEST(RaiseOSError, MapsSystemErrorsToTheirTexts) {
    const std::pair<int, std::string> cases[] = {
        {ENOENT, "File not found"},
        {ENOTDIR, "File not found"},
        {EACCES, "File access denied"},
        {EPERM, "File access denied"},
        {EROFS, "File access denied"},
        {EISDIR, "File access denied"},
        {ENOSPC, "Disk full"},
        {EDQUOT, "Disk full"},
        // Errors without a text of their own keep their number, also when it happens to
        // equal one of the classic numbers that have a text.
        {EIO, "I/O error 5"},
        {EXDEV, "I/O error 18"},
        {ENETDOWN, "I/O error 100"},
        {EHOSTDOWN, "I/O error 112"},
    };
    for (const auto& [err, text] : cases) {
        try {
            RaiseOSError(err);
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), text) << "errno " << err;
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
