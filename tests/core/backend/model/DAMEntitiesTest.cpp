/*
 * Checks how files, folders, projects, sidecars and streams are read from the cases of dam.json,
 * and which text the sort enums give as request parameters. Each Create returns an optional, so a
 * test either compares the whole record or expects none. Folders take the most care, because a
 * folder's path is itself a list of folders that carry paths of their own.
 */
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "backend/model/DAMEntities.h"

namespace Halvoren::Backend {
namespace {

QJsonObject DamFixture(const char* name)
{
    return Fixtures::Load("dam.json", name);
}

TEST(DAMEntitiesTest, Items)
{
    const auto file = DAMItemEntity::Create(DamFixture("file"));
    ASSERT_TRUE(file.has_value());
    // The extra parentheses keep the preprocessor from splitting the braced list into several
    // macro arguments at its commas.
    EXPECT_EQ(*file, (DAMItemEntity{ItemType::File, "f-1001", "A012_C004_0611.mov", true, "2024-06-10T08:00:00Z",
                                    "2024-06-11T09:30:00Z", "3", "Noor", 1024, {{"codec", "ProRes 4444"}}}));

    const auto huge = DAMItemEntity::Create(DamFixture("file_huge_size"));
    ASSERT_TRUE(huge.has_value());
    // A size that cannot be taken costs only that member: the item is still accepted and reads 0.
    EXPECT_EQ(huge->size, 0);
    EXPECT_TRUE(huge->additionalMetadata.empty());

    // The type must match exactly, so "Folder" is as unknown as any other word and rejects the
    // item.
    for (const char* name : {"file_capital_type", "file_other_type", "folder_empty_id", "empty"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(DAMItemEntity::Create(DamFixture(name)));
    }
    EXPECT_EQ(ItemTypeFromString(QStringLiteral("folder")), ItemType::Folder);
    EXPECT_FALSE(ItemTypeFromString(QStringLiteral("Folder")));
}

TEST(DAMEntitiesTest, FoldersEndTheirPathWithThemselves)
{
    const auto folder = DAMFolderEntity::Create(DamFixture("folder"));
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->name, "Dailies");
    // ASSERT rather than EXPECT, because indexing an empty vector on the next line would be
    // undefined.
    ASSERT_EQ(folder->assets.size(), 1u);
    EXPECT_EQ(folder->assets[0].id, "f-1");
    ASSERT_EQ(folder->path.size(), 3u);
    // A path entry carries the path down to itself, and the copy of itself at the end of that path
    // has an empty one, which stops the nesting. So d-1 holds [d-1], and d-2 holds [d-1, d-2].
    const DAMFolderEntity root{"d-1", "Root", {}, {{"d-1", "Root", {}, {}}}};
    EXPECT_EQ(folder->path[0], root);
    EXPECT_EQ(folder->path[1], (DAMFolderEntity{"d-2", "Middle", {}, {root, {"d-2", "Middle", {}, {}}}}));
    // The last entry is the folder itself, again with an empty path and not with the three entries
    // that the outer record has.
    EXPECT_EQ(folder->path[2], (DAMFolderEntity{"d-3", "Dailies", {}, {}}));

    const auto assetsObject = DAMFolderEntity::Create(DamFixture("folder_assets_object"));
    ASSERT_TRUE(assetsObject.has_value());
    EXPECT_TRUE(assetsObject->assets.empty());

    const auto solo = DAMFolderEntity::Create(DamFixture("folder_no_path"));
    ASSERT_TRUE(solo.has_value());
    // Without a path in the reply, the folder still gets one entry, itself, so the path is not
    // empty.
    EXPECT_EQ(solo->path, (std::vector<DAMFolderEntity>{{"d-5", "Solo", {}, {}}}));
    EXPECT_FALSE(DAMFolderEntity::Create(DamFixture("empty")));
}

TEST(DAMEntitiesTest, ProjectsSidecarsAndStreams)
{
    EXPECT_EQ(DAMProjectEntity::Create(DamFixture("project")), (DAMProjectEntity{"p-1", "Feature", "d-1"}));
    EXPECT_FALSE(DAMProjectEntity::Create(DamFixture("project_no_id")));
    EXPECT_EQ(DAMSidecarEntity::Create(DamFixture("sidecar")),
              (DAMSidecarEntity{"https://sidecar.example.test", "wss://sidecar.example.test/ws"}));
    EXPECT_FALSE(DAMSidecarEntity::Create(DamFixture("sidecar_no_wss")));
    EXPECT_FALSE(DAMSidecarEntity::Create(DamFixture("sidecar_lower_case")));
    EXPECT_EQ(DAMStreamEntity::Create(DamFixture("stream")), DAMStreamEntity{"dam-f-1001"});
    EXPECT_FALSE(DAMStreamEntity::Create(DamFixture("stream_empty")));
    EXPECT_FALSE(DAMStreamEntity::Create(DamFixture("empty")));
}

TEST(DAMEntitiesTest, SortParameters)
{
    EXPECT_EQ(PageSortByToParam(PageSort::Name), "name");
    EXPECT_EQ(PageSortByToParam(PageSort::Size), "size");
    EXPECT_EQ(PageSortByToParam(PageSort::Date), "date");
    // Values outside the enum fall back to "name" here and to "asc" below, so a parameter is still
    // produced.
    EXPECT_EQ(PageSortByToParam(static_cast<PageSort>(7)), "name");
    EXPECT_EQ(PageSortOrderToParam(PageSortOrder::Descending), "desc");
    EXPECT_EQ(PageSortOrderToParam(PageSortOrder::Ascending), "asc");
    EXPECT_EQ(PageSortOrderToParam(static_cast<PageSortOrder>(2)), "asc");
}

} // namespace
} // namespace Halvoren::Backend
