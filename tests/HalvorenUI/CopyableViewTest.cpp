// The copyable value on the X server: its press puts the value on the server's clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "HalvorenUI/Forms/TextFields.h"
#include "support/WaitFor.h"

using namespace HalvorenUI;
using Halvoren::Test::WaitFor;

namespace CopyableViewTest {

TEST(CopyableViewTest, ThePressCopiesTheValueAndTheTooltipHidesTwoSecondsAfterTheFirstPress)
{
    QWidget window;
    window.setGeometry(600, 300, 420, 200);
    auto* copyable = new CopyableView(QStringLiteral("Room link"), QStringLiteral("https://halvoren.example/room/3f9c"), &window);
    copyable->setGeometry(10, 10, 400, 90);
    std::vector<QString> copied;
    copyable->onCopied = [&](const QString& text) { copied.push_back(text); };
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(copyable->title(), "Room link");
    EXPECT_EQ(copyable->titleLabel()->text(), "Room link");

    QTest::mouseClick(copyable->accessoryButton()->rippleEffectView(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://halvoren.example/room/3f9c");
    ASSERT_EQ(copied.size(), 1u);
    QWidget* tip = copyable->toolTipView();
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->isHidden());
    EXPECT_EQ(copyable->toolTipLabel()->text(), "Copied");
    // Outside the view: a child of the window, 5 below the view, centred under the button.
    EXPECT_EQ(tip->parentWidget(), &window);
    EXPECT_EQ(tip->y(), copyable->geometry().bottom() + 1 + 5);
    const QWidget* button = copyable->accessoryButton();
    EXPECT_NEAR(tip->geometry().center().x(), button->mapTo(&window, button->rect().center()).x(), 1);

    // A second press 1 s on; the changed value is what it copies.
    WaitFor([] { return false; }, 1000);
    copyable->setLink(QString());
    QTest::mouseClick(copyable->accessoryButton()->rippleEffectView(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    EXPECT_EQ(copied.back(), "");
    EXPECT_TRUE(WaitFor([&] { return tip->isHidden(); }, 1500));

    // A replaced action takes the copy and the tooltip away from the button.
    int own = 0;
    copyable->onAccesoryAction = [&] { ++own; };
    QTest::mouseClick(copyable->accessoryButton()->rippleEffectView(), Qt::LeftButton);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(copied.size(), 2u);
    EXPECT_TRUE(tip->isHidden());
}

} // namespace CopyableViewTest
