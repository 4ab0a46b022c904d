// The Qt Quick Test program of the card input form: its documents run against a real settings
// controller whose cards come from the loopback card driver, which the documents drive through the
// context object `loopbackCards`.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "Utils.h"
#include "capture/decklink/DeckLinkInterfaces.h"
#include "modules/StreamModals/DeckLink/DeckLinkSettingsController.h"
#include "support/videocard/LoopbackCards.h"

namespace {

// A card is named by the order it was added in (0 first) until the next reset.
class QmlLoopbackCards : public QObject {
    Q_OBJECT
public:
    // No cards, the card layer running on the driver; false when the driver does not load.
    Q_INVOKABLE bool reset() { return Halvoren::Test::StartLoopbackCards(); }
    Q_INVOKABLE int addCard(const QString& name)
    {
        Halvoren::Loopback::CardSpec spec;
        spec.name = name.toStdString();
        return Halvoren::Test::LoopbackCards()->AddCard(spec);
    }
    Q_INVOKABLE void setCaptureBusy(int card) { Halvoren::Test::LoopbackCards()->SetBusy(card, Halvoren::bmdDeviceCaptureBusy); }
    // What the dialog does once its form exists: the controller starts its card discovery.
    Q_INVOKABLE void startController(QObject* controller)
    {
        if (auto* settings = qobject_cast<DeckLinkSettingsController*>(controller))
            settings->Init();
    }
};

class CardFormQuickTestSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        GUI::PrepareQmlEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("loopbackCards"), &cards_);
    }

private:
    QmlLoopbackCards cards_;
};

} // namespace

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    CardFormQuickTestSetup setup;
    return quick_test_main_with_setup(argc, argv, HALVOREN_QUICK_TEST_NAME, nullptr, &setup);
}

#include "DeckLinkFormQuickTest.moc"
