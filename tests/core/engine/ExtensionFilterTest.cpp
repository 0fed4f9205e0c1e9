/*
 * Checks which file names pass the extension filter for a given set of extension boxes. Each case
 * fills fresh settings, so no switch or box text carries over from the case before, and then asks
 * about several names. With the switch on, only listed extensions pass; with it off, listed ones
 * are held back. When no box holds a usable extension, both modes reject the file.
 */
#include "core/common/CopySettings.h"
#include "core/engine/ExtensionFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace nimbra::test {
namespace {

struct ExtensionCase {
    bool copied;
    std::vector<std::pair<int, std::string>> boxes;  // box index, text
    std::vector<std::pair<std::string, bool>> files;
};

TEST(ExtensionFilterTest, Table)
{
    const ExtensionCase cases[] = {
        {true, {{0, "txt"}, {4, ".doc"}}, {{"a.TXT", true}, {"b.doc", true}, {"c.xls", false}, {"noext", false}}},
        {false, {{0, "txt"}, {4, ".doc"}}, {{"a.TXT", false}, {"b.doc", false}, {"c.xls", true}, {"noext", true}}},
        {true, {{0, ".txt"}, {9, ".doc"}}, {{"a.txt", true}}},
        {true, {}, {{"a.txt", false}}},
        {false, {}, {{"a.txt", false}}},
        {true, {{0, "tar.gz"}}, {{"archive.tar.gz", false}}},
        // Blanks around a listed extension and a leading "*." are how people write them.
        {true, {{0, " txt "}}, {{"a.txt", true}, {"a. txt", false}}},
        {true, {{0, "*.TXT"}, {1, "*"}, {2, "  "}}, {{"a.txt", true}, {"b.doc", false}, {"noext", false}}},
        {false, {{0, "*"}, {1, " "}}, {{"a.txt", false}}},
        {false, {{0, "txt"}, {1, "txt"}}, {{"a.txt", false}, {"a.doc", true}}},
        {true, {{0, ".JPG"}}, {{"photo.jpg", true}}},
        {true, {{0, ".ｔｘｔ"}}, {{"a.ＴＸＴ", true}}},
    };
    for (const auto& c : cases) {
        CopySettings s;
        s.set(Switch::Copied, c.copied);
        for (auto& [box, text] : c.boxes)
            s.setText(extensionField(box), text);
        // The folder name has a dot of its own, so "noext" shows that the dot in "/data.d/noext"
        // doesn't count as starting an extension.
        for (auto& [name, expected] : c.files)
            EXPECT_EQ(checkExtension(s, "/data.d/" + name, '/'), expected) << name << " copied=" << c.copied;
    }
}

}  // namespace
}  // namespace nimbra::test
