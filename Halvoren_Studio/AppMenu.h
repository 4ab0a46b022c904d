#pragma once

#include <QMenuBar>

// The application menu: About, Settings (when the GUI offers them, asked once while the menu is
// built), Show Logs and Quit, under one "Halvoren Studio" menu.
class AppMenu : public QMenuBar {
    Q_OBJECT
public:
    explicit AppMenu(QWidget* parent = nullptr);

    QMenu* applicationMenu() const { return menu; }

public Q_SLOTS:
    void showAboutScreen();
    void showSettings();
    // Opens the application data folder (it holds the configuration files and the Logs folder).
    void openLogsFolder();

private:
    QMenu* menu;
};
