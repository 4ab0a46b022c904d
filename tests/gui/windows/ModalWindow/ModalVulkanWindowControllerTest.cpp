// The modal window that shows video: the frame as its offscreen scene, the window following its content,
// and closed by a lost device. Under Xvfb on lavapipe.
#include <QQuickItem>
#include <gtest/gtest.h>

#include "render/VulkanContext.h"
#include "support/WaitFor.h"
#include "windows/ModalWindow/ModalVulkanWindowController.h"

using Halvoren::Test::WaitFor;

namespace {

// Puts a 400 x 300 item into the frame once the scene exists, as the subclasses do.
class VideoModal : public ModalVulkanWindowController {
public:
    void OnQmlReady() override
    {
        auto* content = new QQuickItem();
        content->setSize({400, 300});
        SetContentItem(content);
        // The frame's root is taken by the base below; its flags are set on the root before that.
        if (auto* frame = qobject_cast<ModalWindowContainer*>(GetRootItem().lock().get()))
            frame->SetTitleBarEnabled(true);
        ModalVulkanWindowController::OnQmlReady();
    }
};

TEST(ModalVulkanWindow, FollowsItsContentAndClosesOnALostDevice)
{
    {
        VideoModal window;
        window.resize(100, 100);
        window.show();
        ASSERT_TRUE(WaitFor([&] { return window.IsQmlReady(); }));
        ASSERT_NE(window.GetContainer(), nullptr);
        EXPECT_EQ(window.GetContentItem()->parentItem()->objectName(), QStringLiteral("backgroundContent"));
        EXPECT_EQ(window.size(), QSize(418, 354));
        window.GetContentItem()->setWidth(500);
        EXPECT_EQ(window.size(), QSize(518, 354));
        window.GetContainer()->SetAddBorders(false);
        EXPECT_EQ(window.size(), QSize(500, 336));
        EXPECT_FALSE(window.wasDragged());
        Halvoren::Render::VulkanContext::GetContext(0)->ResetDevice();
        EXPECT_TRUE(WaitFor([&] { return !window.isVisible(); }));
        EXPECT_EQ(window.GetContentItem(), nullptr);
        EXPECT_EQ(window.GetContainer(), nullptr);
    }
    Halvoren::Render::VulkanContext::DestroyAllContexts();
}

} // namespace
