#include "gui/DesktopAutostart.h"

#include <gtest/gtest.h>

namespace nimbra::test {
namespace {

TEST(DesktopAutostartTest, CommandQuotesTheProgramPath)
{
#ifdef _WIN32
    EXPECT_EQ(gui::DesktopAutostart::command(QStringLiteral("C:/Program Files/Nimbra/nimbra.exe")),
              QStringLiteral("\"C:\\Program Files\\Nimbra\\nimbra.exe\" --background"));
#else
    // The desktop entry's quoting inside the quotes, then the value's own escapes.
    EXPECT_EQ(gui::DesktopAutostart::command(QStringLiteral("/opt/my apps/nim\"b$a%u/nimbra")),
              QStringLiteral("\"/opt/my apps/nim\\\\\"b\\\\$a%%u/nimbra\" --background"));
#endif
}

}  // namespace
}  // namespace nimbra::test
