/*
 * Builds the About window, fills its QML content and reports its closing. The constructor loads
 * the content, then sizes and centres the window and hides its standard buttons; Create applies
 * the native floating set-up to the finished object.
 */
#include "AboutModal.h"

#include <QCloseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>

#include "NativeWindowUtils.h"
#include "QmlItems.h"
#include "Version.h"
#include "config/Configuration.h"
#include "windows/ModalWindow/ModalWindowContainer.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 540;

} // namespace

std::shared_ptr<AboutModal> AboutModal::Create()
{
    auto window = std::make_shared<AboutModal>();
    NativeWindowUtils::SetUpFloatingNativeWindow(window.get());
    return window;
}

AboutModal::AboutModal()
{
    LoadQML();
    setMinimumSize(QSize(kWidth, kHeight));
    if (ModalWindowContainer* frame = GetContainer()) {
        frame->SetResizeEnabled(true);
        frame->SetDragEnabled(true);
        frame->SetTitleBarEnabled(true);
        frame->SetModalName(QStringLiteral("About Halvoren Studio"));
        frame->setSize(QSizeF(kWidth, kHeight));
    }
    if (QScreen* current = screen()) {
        const QPoint centre = current->availableGeometry().center();
        // The centre of a QRect is rounded down to a pixel, hence the less one: a 1920 by 1080
        // area at the origin has its centre at 959, 539, and taking off 319 and 269 puts the
        // window at 640, 270 with equal margins.
        setGeometry(QRect(centre.x() - (kWidth - 1) / 2, centre.y() - (kHeight - 1) / 2, kWidth, kHeight));
    }
    // The window system may show the standard buttons again after a resize.
    auto hideButtons = [this] { NativeWindowUtils::HideWindowStandardButtons(winId()); };
    connect(this, &QWindow::widthChanged, this, hideButtons);
    connect(this, &QWindow::heightChanged, this, hideButtons);
    // The handlers run only on a size change, so the first hiding is done by hand; winId creates
    // the native window if there is none yet.
    hideButtons();
}

QString AboutModal::ReleaseNotesUrl()
{
    const std::string root = Halvoren::Configuration::GetPropertyString("UpdateURLRoot", GUI::kUpdateURLRoot);
    // The file name is appended as it is, so the root must end with a slash: version 1.2.3 gives
    // "desktop-release-notes-1.2.3.json" right after it.
    return QString::fromStdString(root) + QStringLiteral("desktop-release-notes-%1.json").arg(QLatin1String(GUI::kVersionNumber));
}

void AboutModal::LoadQML()
{
    QQuickItem* content = GUI::CreateItem(*engine(), QUrl(QStringLiteral("qrc:/halvoren/gui/windows/AboutModal/AboutModal.qml")),
                                          nullptr, [this](QQuickItem* item) {
                                              item->setProperty("windowController", QVariant::fromValue<QObject*>(this));
                                              item->setProperty("version", QString::fromUtf8(GUI::kDisplayVersion));
                                              item->setProperty("releaseNotesUrl", ReleaseNotesUrl());
                                              item->setProperty("webSite", QString::fromUtf8(GUI::kWebSite));
                                              SetContentItem(item);
                                          });
    // The item is handed over inside the callback, so the returned pointer is not needed.
    Q_UNUSED(content);
}

void AboutModal::closeEvent(QCloseEvent* event)
{
    Q_EMIT Closed();
    event->accept();
}
