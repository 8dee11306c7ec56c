#include "components/StringList.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

TEST(StringList, ItemsInFoldersReadAsFullPaths)
{
    // A top folder with and without its separator, nested folders, plain
    // texts in between: every item reads as one path with single separators,
    // by index and by iteration alike.
    TStringList list;
    const FolderId top = list.AddFolder("/t");
    const FolderId a = list.AddSubfolder(top, "a");
    const FolderId ab = list.AddSubfolder(a, "b");
    const FolderId other = list.AddFolder("/other/");
    list.AddIn(top, "x");
    list.AddIn(ab, "y");
    list.AddIn(ab, "z");
    list.Add("plain text");
    list.AddIn(ab, "");
    list.AddIn(other, "w");
    list.AddIn(a, "v");
    const std::vector<std::string> expected = {"/t/x", "/t/a/b/y", "/t/a/b/z", "plain text", "/t/a/b/", "/other/w", "/t/a/v"};

    ASSERT_EQ(list.Count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(list.Get(i), expected[i]) << "item " << i;
    EXPECT_EQ(list.toVector(), expected);
    // A view of the iterator's item stays good for the loop body.
    std::size_t i = 0;
    for (std::string_view item : list)
        EXPECT_EQ(item, expected[i++]);
    EXPECT_EQ(list.Folders().pathOf(ab), "/t/a/b/");
    EXPECT_EQ(list.Folders().parentOf(ab), a);
    EXPECT_EQ(list.Folders().parentOf(top), kNoFolder);
}

TEST(StringList, CopiesKeepFolderItemsAndClearForgetsFolders)
{
    TStringList list;
    const FolderId top = list.AddFolder("/t/");
    list.AddIn(list.AddSubfolder(top, "deep"), "file");
    list.Add("text");

    TStringList copy;
    copy.Add("old");
    copy.Assign(list);
    const TStringList constructed = list;
    list.Clear();
    EXPECT_EQ(list.Count(), 0U);
    EXPECT_EQ(list.Folders().size(), 0U);
    list.AddIn(list.AddFolder("/new/"), "file");
    EXPECT_EQ(list.toVector(), (std::vector<std::string>{"/new/file"}));

    const std::vector<std::string> expected = {"/t/deep/file", "text"};
    EXPECT_EQ(copy.toVector(), expected);
    EXPECT_EQ(constructed.toVector(), expected);
}

TEST(FolderTable, IdentityChangesWithEveryStateAndCopy)
{
    // Services key what they hold open by identity and number: a number
    // reused after a clear, or in a copy, must not look like the same folder.
    FolderTable table;
    table.addTop("/a/");
    const std::uint64_t first = table.identity();
    const FolderTable copy = table;
    EXPECT_NE(copy.identity(), first);
    EXPECT_EQ(copy.pathOf(0), "/a/");
    table.clear();
    EXPECT_NE(table.identity(), first);
    EXPECT_NE(table.identity(), copy.identity());
    FolderTable moved = std::move(table);
    EXPECT_NE(table.identity(), moved.identity());  // a table is reusable after a move
    EXPECT_EQ(table.size(), 0U);
}

TEST(FolderTable, DeepFolderPathIsBuiltFromNames)
{
    // 2,000 folders of 255-byte names: each full path is half a megabyte,
    // all of them together half a gigabyte, but the table holds 2,000 names.
    FolderTable table;
    const std::string name(255, 'n');
    FolderId folder = table.addTop("/t");
    for (int i = 0; i < 2000; ++i)
        folder = table.addSubfolder(folder, name);
    const std::string path = table.pathOf(folder);
    EXPECT_EQ(path.size(), 3 + 2000 * 256U);
    EXPECT_TRUE(path.starts_with("/t/" + name + "/" + name + "/"));
    EXPECT_EQ(path.back(), '/');
    EXPECT_EQ(path.find("//"), std::string::npos);
}

}  // namespace
}  // namespace belmarin
