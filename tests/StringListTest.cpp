#include "components/StringList.h"

#include <gtest/gtest.h>

#include <string>

namespace belmarin {
namespace {

TEST(StringList, KeepsItemsInOrderAcrossBlocks)
{
    // Enough bytes to fill several blocks, with items of every length
    // including empty ones and one longer than a block.
    TStringList list;
    std::vector<std::string> expected;
    for (int i = 0; i < 40000; ++i) {
        std::string item(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
        item += std::to_string(i);
        if (i % 1000 == 0)
            item.clear();
        if (i == 20000)
            item.assign(600 * 1024, 'L');
        list.Add(item);
        expected.push_back(item);
    }
    ASSERT_EQ(list.Count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(list[i], expected[i]) << "item " << i;
}

TEST(StringList, AssignCopiesAndClearEmpties)
{
    TStringList source;
    source.Add("a");
    source.Add(std::string("with\0nul", 8));
    TStringList copy;
    copy.Add("old");
    copy.Assign(source);
    source.Clear();
    source.Add("changed");
    EXPECT_EQ(copy.toVector(), (std::vector<std::string>{"a", std::string("with\0nul", 8)}));

    copy.Assign(copy);
    EXPECT_EQ(copy.Count(), 2U);

    TStringList copied = copy;
    copy.Clear();
    EXPECT_EQ(copy.Count(), 0U);
    EXPECT_EQ(copied.Count(), 2U);
    EXPECT_EQ(copied[0], "a");
}

}  // namespace
}  // namespace belmarin
