/*
 * Checks that an error's text follows the kind of failure, with a numbered general text for other
 * codes.
 */
#include "core/common/PlatformError.h"
#include "os/Errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace nimbra::test {
namespace {

using os::Failure;

TEST(PlatformErrorTest, EachKindHasItsTextAndAnyOtherCodeShowsItsNumber)
{
#ifndef _WIN32
    // Several system codes share one kind: an exhausted quota reads as a full disk, a folder as
    // access denied.
    EXPECT_EQ(ioErrorText(std::error_code(EDQUOT, std::system_category())), "ディスクがいっぱいです");
    EXPECT_EQ(ioErrorText(std::error_code(EISDIR, std::system_category())), "ファイルへのアクセスが拒否されました");
#endif
    EXPECT_EQ(ioErrorText(os::platformError(Failure::DiskFull)), "ディスクがいっぱいです");
    EXPECT_EQ(ioErrorText(os::platformError(Failure::ReadPastEnd)), "ファイルの末尾以降を読み込みました");
    EXPECT_EQ(ioErrorText(std::error_code(12345, std::system_category())), "I/O エラー (12345)");
}

}  // namespace
}  // namespace nimbra::test
