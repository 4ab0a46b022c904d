/*
 * Builds the bar's single menu and routes its entries: About and Settings go to the GUI's context,
 * the logs entry to the desktop, and Quit straight to the application object, which must exist
 * before this bar is made.
 */
#include "AppMenu.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "HVConfig.h"
#include "HVQtContext.h"

AppMenu::AppMenu(QWidget* parent)
    : QMenuBar(parent)
    , menu(new QMenu(QStringLiteral("Halvoren Studio"), this))
{
    const QString title = menu->title();
    menu->addAction(QStringLiteral("About ") + title, this, &AppMenu::showAboutScreen);
    menu->addSeparator();
    if (HVQtContext::settingsEnabled()) {
        QAction* settings = menu->addAction(QStringLiteral("Settings..."), this, &AppMenu::showSettings);
        settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
        // Application-wide, so the keys work from whichever of the program's windows is active,
        // not just the one holding this bar.
        settings->setShortcutContext(Qt::ApplicationShortcut);
    }
    menu->addAction(QStringLiteral("Show Logs"), this, &AppMenu::openLogsFolder);
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("Quit ") + title, qApp, &QCoreApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    quit->setMenuRole(QAction::QuitRole);
    addMenu(menu);
    // Light on the main window's dark background.
    QPalette palette = this->palette();
    // Set on a copy of the bar's own palette, so the other colour roles keep their values.
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
}

void AppMenu::showAboutScreen()
{
    HVQtContext::showAboutModal();
}

void AppMenu::showSettings()
{
    HVQtContext::showSettingsModal();
}

void AppMenu::openLogsFolder()
{
    // Without a location nothing opens and the user is told nothing.
    if (const std::optional<QString> folder = HVConfig::locationPath())
        QDesktopServices::openUrl(QUrl::fromLocalFile(*folder));
}
