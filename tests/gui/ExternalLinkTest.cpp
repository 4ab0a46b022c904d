// A link in an HVExternalURLText, clicked: it goes to the desktop's handler for its scheme (a handler
// that records stands in for the browser), or only to the owner when the owner handles links itself.
#include <QDesktopServices>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "Utils.h"
#include "support/WaitFor.h"

using Halvoren::Test::WaitFor;

namespace {

class RecordingBrowser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

// The last two numbers are how many addresses the browser must get and how many times the owner
// must be signalled. One click leads to one or the other, not both.
struct LinkCase {
    const char* name;
    bool ownerHandlesLinks;
    int opened;
    int signalled;
};

class ExternalLink : public testing::TestWithParam<LinkCase> {};

TEST_P(ExternalLink, AClickOpensTheAddressOrTellsTheOwner)
{
    RecordingBrowser browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    QQuickView view;
    // The engine is prepared before setSource, because the component is loaded and resolved
    // through it.
    GUI::PrepareQmlEngine(*view.engine());
    view.setSource(QUrl(QStringLiteral("qrc:/halvoren/gui/components/DesignSystem/Atoms/HVExternalURLText.qml")));
    QQuickItem* root = view.rootObject();
    // The root is null when the QML fails to load, and the first QML error then explains why.
    ASSERT_TRUE(root) << view.errors().value(0).toString().toStdString();
    root->setProperty("content", QStringLiteral("Read "));
    root->setProperty("link", QStringLiteral("<a href=\"https://help.example.test/article?id=7\">the article</a>"));
    root->setProperty("overrideLinkHandling", GetParam().ownerHandlesLinks);
    // The signal is declared in QML and has no C++ member to point to, so the spy finds it by its
    // text signature.
    QSignalSpy activated(root, SIGNAL(linkActivated()));
    view.resize(400, 40);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* link = root->findChild<QQuickItem*>(QStringLiteral("linkText"));
    ASSERT_NE(link, nullptr);
    // The click goes to the middle of the link, so the text must have been laid out first. With
    // width 0 it would land on the edge.
    ASSERT_TRUE(WaitFor([&] { return link->width() > 0; }));
    // The centre is in the link's own coordinates and has to be mapped to the window's.
    QTest::mouseClick(&view, Qt::LeftButton, {}, link->mapToScene({link->width() / 2, link->height() / 2}).toPoint());
    QCoreApplication::processEvents();
    EXPECT_EQ(browser.opened.size(), GetParam().opened);
    if (!browser.opened.isEmpty()) {
        EXPECT_EQ(browser.opened.first(), QUrl(QStringLiteral("https://help.example.test/article?id=7")));
    }
    EXPECT_EQ(activated.size(), GetParam().signalled);
    // The handler refers to the local browser, which ends with this function.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

INSTANTIATE_TEST_SUITE_P(Links, ExternalLink,
                         testing::Values(LinkCase{"desktopOpensIt", false, 1, 0},
                                         LinkCase{"ownerHandlesIt", true, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

#include "ExternalLinkTest.moc"
