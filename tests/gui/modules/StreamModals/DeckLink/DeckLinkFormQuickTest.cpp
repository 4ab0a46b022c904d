// The Qt Quick Test program of the card forms (input and output): its documents run against real
// settings controllers whose cards come from the loopback card driver, which the documents drive
// through the context object `loopbackCards`.
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include "Utils.h"
#include "capture/decklink/DeckLinkInterfaces.h"
#include "modules/StreamModals/DeckLink/DeckLinkSettingsController.h"
#include "modules/StreamModals/DeckLinkOutput/DeckLinkOutputSettingsController.h"
#include "support/videocard/LoopbackCards.h"

namespace {

// A card is named by the order it was added in (0 first) until the next reset.
class QmlLoopbackCards : public QObject {
    Q_OBJECT
public:
    // No cards, the card layer running on the driver; false when the driver does not load.
    Q_INVOKABLE bool reset() { return Halvoren::Test::StartLoopbackCards(); }
    Q_INVOKABLE int addCard(const QString& name, bool input = true, bool output = true)
    {
        Halvoren::Loopback::CardSpec spec;
        spec.name = name.toStdString();
        spec.hasInput = input;
        spec.hasOutput = output;
        return Halvoren::Test::LoopbackCards()->AddCard(spec);
    }
    Q_INVOKABLE void setCaptureBusy(int card) { Halvoren::Test::LoopbackCards()->SetBusy(card, Halvoren::bmdDeviceCaptureBusy); }
    Q_INVOKABLE void setPlaybackBusy(int card)
    {
        Halvoren::Test::LoopbackCards()->SetBusy(card, Halvoren::bmdDevicePlaybackBusy);
    }
    // What the dialog does once its form exists: the controller starts its card discovery.
    Q_INVOKABLE void startController(QObject* controller)
    {
        if (auto* input = qobject_cast<DeckLinkSettingsController*>(controller))
            input->Init();
        else if (auto* output = qobject_cast<DeckLinkOutputSettingsController*>(controller))
            output->Init();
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
