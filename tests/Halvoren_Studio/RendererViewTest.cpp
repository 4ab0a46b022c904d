// The native view the GUI is presented into and its controller: a controller whose renderer view has
// gone loads and appears without it, and hiding the renderer view asks the GUI's picture again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWindow>

#include "QtContainerViewController.h"
#include "QtRendererView.h"
#include "support/WaitFor.h"

using Halvoren::Test::WaitFor;

namespace {

// Counts the presentations; every other answer is a no-op.
struct PresentingBridge : HVQtBridgeProtocol {
    int presented = 0;
    QString auth0Domain() override { return {}; }
    QString auth0ClientID() override { return {}; }
    void auth0CredentialsReceived(const QString&, const QString&, const QDateTime&, const QString&) override {}
    void auth0AuthCanceled() override {}
    void auth0AuthFailed(const QString&) override {}
    void auth0TokenLoadFailed() override {}
    void auth0MfaRequested(const QString&) override {}
    void auth0MfaFailed(const QString&) override {}
    void ssoAppleIDAuthComplete(const QString&) override {}
    void legacySSOAuthComplete() override {}
    void legacySSOAuthCanceled() override {}
    void legacySSOAuthFailed() override {}
    bool handleLink(const QString&) override { return false; }
    void notifyFullScreenState(bool) override {}
    void presentQtApp(HVRendererViewContainerProtocol&) override { ++presented; }
};

// Stands for the GUI's window: counts the pictures asked of it.
class CountingWindow : public QWindow {
public:
    int updateRequests = 0;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++updateRequests;
        return QWindow::event(event);
    }
};

TEST(RendererView, AControllerWhoseRendererViewWentLoadsAndAppearsWithoutIt)
{
    PresentingBridge bridge;
    auto* renderer = new QtRendererView;
    QtContainerViewController controller(bridge, renderer);
    delete renderer;
    ASSERT_EQ(controller.rendererView(), nullptr);
    QWidget* view = controller.view();
    view->resize(200, 100);
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(bridge.presented, 0);
    view->hide();
}

TEST(RendererView, HidingItAsksTheGuisWholePictureAgain)
{
    QWidget top;
    top.resize(320, 240);
    auto* renderer = new QtRendererView(&top);
    renderer->setGeometry(0, 0, 320, 240);
    top.show();
    CountingWindow content;
    content.resize(320, 240);
    content.show();
    ASSERT_TRUE(WaitFor([&] { return content.isExposed(); }));
    renderer->updateContentViewWithHandle(reinterpret_cast<const void*>(content.winId()));
    QApplication::processEvents();
    const int before = content.updateRequests;
    renderer->hide();
    EXPECT_TRUE(WaitFor([&] { return content.updateRequests > before; }, 3000));
    renderer->detachContentView();
}

} // namespace
