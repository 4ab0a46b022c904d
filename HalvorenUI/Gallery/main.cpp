// The component gallery: the library's views in their colours, fonts and images. With
// --screenshots DIR it writes each scene as DIR/halvoren-ui-<scene>.png and ends.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QTabWidget>

#include "HalvorenUI/Gallery/Gallery.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption screenshots(QStringLiteral("screenshots"), QStringLiteral("Write the scenes into the folder."),
                                   QStringLiteral("folder"));
    parser.addOption(screenshots);
    parser.addHelpOption();
    parser.process(app);
    if (parser.isSet(screenshots)) {
        QDir folder(parser.value(screenshots));
        // Creates the folder itself along with missing parents, as saving a picture does not.
        folder.mkpath(QStringLiteral("."));
        for (const auto& scene : HalvorenUI::galleryScenes()) {
            QWidget* view = scene.build();
            view->resize(scene.size);
            view->show();
            // The nested loop runs until the timer quits it, giving layouts and deferred starts
            // time to happen. With settleMs at 1000, the controls scene runs for about a second
            // before it is grabbed.
            QEventLoop settle;
            QTimer::singleShot(scene.settleMs, &settle, &QEventLoop::quit);
            settle.exec();
            if (!view->grab().save(folder.filePath(QStringLiteral("halvoren-ui-%1.png").arg(scene.name))))
                return 1;
            delete view;
        }
        return 0;
    }
    QTabWidget tabs;
    // The tab widget takes over each page and, declared after app, is destroyed before it. Neither
    // settleMs nor the scene's size is used here.
    for (const auto& scene : HalvorenUI::galleryScenes())
        tabs.addTab(scene.build(), scene.name);
    tabs.resize(1200, 900);
    tabs.show();
    return QApplication::exec();
}
