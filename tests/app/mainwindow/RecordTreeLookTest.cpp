// The shared looks of the record tree's nodes: equal looks are one copy,
// looks that would read back differently stay apart, and a look no node
// holds any more is given back; a tree's own looks are made once for each
// combination and given back with its image list or itself.
#include <gtest/gtest.h>

#include <QColor>
#include <QPixmap>
#include <optional>
#include <vector>

#include "app/core/CoreView.h"
#include "app/mainwindow/ImageList.h"
#include "app/mainwindow/RecordTreeLook.h"

namespace {

RecordTreeLook Plain() {
    RecordTreeLook look;
    look.tag = QStringLiteral("2");
    look.image = QStringLiteral("1key");
    look.foreground = QBrush(QColor(0, 0, 0));
    QFont font;
    font.setBold(false);
    look.font = font;
    look.held = RecordTreeLook::kTag | RecordTreeLook::kImage | RecordTreeLook::kForeground | RecordTreeLook::kFont;
    return look;
}

TEST(RecordTreeLookTest, EqualLooksShareOneCopyThatLivesWhileHeld) {
    const std::size_t before = RecordTreeLookRef::InternedCount();
    {
        const RecordTreeLookRef a = RecordTreeLookRef::Intern(Plain());
        const RecordTreeLookRef b = RecordTreeLookRef::Intern(Plain());
        EXPECT_EQ(a.get(), b.get());
        EXPECT_EQ(RecordTreeLookRef::InternedCount(), before + 1);
        std::optional<RecordTreeLookRef> copy = a;
        RecordTreeLookRef moved = std::move(*copy);
        copy.reset();
        EXPECT_EQ(moved.get(), a.get());
        EXPECT_EQ(moved.get()->tag, QStringLiteral("2"));
    }
    EXPECT_EQ(RecordTreeLookRef::InternedCount(), before);
    // A look holding nothing is the empty reference, which costs nothing.
    EXPECT_EQ(RecordTreeLookRef::Intern(RecordTreeLook{}).get(), nullptr);
    EXPECT_EQ(RecordTreeLookRef().Held(), 0);
}

// Each change is one a node's reader could tell apart, so the changed look
// must not be taken for the plain one.
TEST(RecordTreeLookTest, LooksThatReadBackDifferentlyStayApart) {
    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::red);
    const QIcon icon(pixmap);
    using Change = void (*)(RecordTreeLook&, const QIcon&);
    const Change changes[] = {
        [](RecordTreeLook& l, const QIcon&) { l.tag = QStringLiteral("1"); },
        [](RecordTreeLook& l, const QIcon&) { l.tag = QString(""); },  // empty, not null
        [](RecordTreeLook& l, const QIcon&) { l.image = QStringLiteral("2key"); },
        [](RecordTreeLook& l, const QIcon& i) {
            l.icon = i;
            l.held |= RecordTreeLook::kIcon;
        },
        [](RecordTreeLook& l, const QIcon&) { l.foreground = QBrush(QColor(255, 0, 0)); },
        [](RecordTreeLook& l, const QIcon&) { l.foreground = QBrush(QColor(0, 0, 0), Qt::Dense4Pattern); },
        [](RecordTreeLook& l, const QIcon&) { l.font.setBold(true); },
        // Equal as fonts, but one that sets nothing leaves the view's font.
        [](RecordTreeLook& l, const QIcon&) { l.font = QFont(); },
        [](RecordTreeLook& l, const QIcon&) { l.held &= ~RecordTreeLook::kTag; },
    };
    const RecordTreeLookRef plain = RecordTreeLookRef::Intern(Plain());
    std::vector<RecordTreeLookRef> kept;
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        RecordTreeLook look = Plain();
        changes[i](look, icon);
        ASSERT_FALSE(look == Plain());
        kept.push_back(RecordTreeLookRef::Intern(look));
        const RecordTreeLook& got = *kept.back().get();
        EXPECT_NE(&got, plain.get());
        EXPECT_EQ(got.tag.isNull(), look.tag.isNull());
        EXPECT_EQ(got.tag, look.tag);
        EXPECT_EQ(got.icon.cacheKey(), look.icon.cacheKey());
        EXPECT_EQ(got.foreground, look.foreground);
        EXPECT_EQ(got.font, look.font);
        EXPECT_EQ(got.font.resolveMask(), look.font.resolveMask());
        EXPECT_EQ(got.held, look.held);
    }
    EXPECT_EQ(plain.get()->tag, QStringLiteral("2"));
    EXPECT_TRUE(plain.get()->icon.isNull());
}

// Nodes that differ only in key and text share one look; each other
// difference is a look of its own, interned once however often it is asked
// for. A new image list gives back what was made with the old one, and the
// looks go back when their maker goes, so a tree leaves none behind.
TEST(RecordTreeLooksTest, EachCombinationIsInternedOnceAndGivenBackWithItsMaker) {
    const std::size_t before = RecordTreeLookRef::InternedCount();
    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::red);
    ImageList images;
    images.Add("1key", QIcon(pixmap));
    {
        RecordTreeLooks looks;
        looks.SetImageList(&images);
        const TreeNode plain{"5key", "Mail", "1key", "2", 0, false};
        TreeNode twin = plain;
        twin.key = "6key";
        twin.text = "Bank";
        TreeNode red = plain;
        red.colour = 255;
        TreeNode bold = plain;
        bold.bold = true;
        TreeNode folder = plain;
        folder.image = "2key";
        folder.tag = "1";

        const RecordTreeLook* shared = looks.LookOf(plain).get();
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(looks.LookOf(twin).get(), shared);
        for (const TreeNode* other : {&red, &bold, &folder}) EXPECT_NE(looks.LookOf(*other).get(), shared);
        for (int i = 0; i < 3; ++i) looks.LookOf(red);
        EXPECT_EQ(RecordTreeLookRef::InternedCount(), before + 4);

        EXPECT_EQ(shared->tag, QStringLiteral("2"));
        EXPECT_EQ(shared->image, QStringLiteral("1key"));
        EXPECT_EQ(shared->icon.cacheKey(), images.Icon("1key").cacheKey());
        EXPECT_EQ(shared->foreground.color(), QColor(0, 0, 0));
        EXPECT_FALSE(shared->font.bold());
        EXPECT_EQ(looks.LookOf(red).get()->foreground.color(), QColor(255, 0, 0));
        EXPECT_TRUE(looks.LookOf(bold).get()->font.bold());
        EXPECT_TRUE(looks.LookOf(folder).get()->icon.isNull());
        const RecordTreeLookRef picture = looks.PictureLook("1key");
        EXPECT_EQ(picture.Held(), RecordTreeLook::kImage | RecordTreeLook::kIcon);
        EXPECT_EQ(picture.get()->icon.cacheKey(), shared->icon.cacheKey());
        EXPECT_EQ(RecordTreeLookRef::InternedCount(), before + 5);

        // Only what a node still holds outlives the old list.
        looks.SetImageList(nullptr);
        EXPECT_EQ(RecordTreeLookRef::InternedCount(), before + 1);
        EXPECT_TRUE(looks.LookOf(plain).get()->icon.isNull());
        EXPECT_EQ(looks.PictureOf("1key").key, QStringLiteral("1key"));
        EXPECT_TRUE(looks.PictureOf("1key").icon.isNull());
    }
    EXPECT_EQ(RecordTreeLookRef::InternedCount(), before);
}

}  // namespace
