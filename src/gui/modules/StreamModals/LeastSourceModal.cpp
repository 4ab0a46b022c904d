/*
 * Builds a small dialog that carries a name and a closing function; Create opens it once it is
 * built, and closeModal hands control to that function.
 */
#include "modules/StreamModals/LeastSourceModal.h"

#include "log/Logger.h"
#include "MainWindowServices.h"

LeastSourceModal* LeastSourceModal::Create(const std::weak_ptr<MainWindowServices>& window, QQuickItem* parent,
                                           const QString& sourceName, std::function<void()> close)
{
    LeastSourceModal* modal = GUI::CreateInScene<LeastSourceModal>(
        window, QStringLiteral("components/StreamModals/LeastSourceModalView.qml"), parent,
        [&](LeastSourceModal* created) {
            created->sourceName_ = sourceName;
            // The parameter is Create's own copy, so it can be moved from.
            created->close_ = std::move(close);
        });
    if (modal) {
        LOG(Halvoren::Logger::Info, "LiveRoom", "Source modal shown in its least form: %s", qPrintable(sourceName));
        QMetaObject::invokeMethod(modal, "open");
    }
    return modal;
}

// Does nothing without a closing function, as calling an empty std::function throws.
void LeastSourceModal::closeModal()
{
    // The opener's close deletes this item later; the function is kept until then.
    if (close_)
        close_();
}
