#pragma once

#include <memory>
#include <string>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "modules/StreamModals/DeckLinkOutput/DeckLinkOutputSettingsController.h"

class RoomModalHost;
class MainWindowServices;

// "Output to DeckLink": plays one room stream out on a video I/O card with the card and format the
// form shows. START hands them to the room model, which starts the playout; no room right is asked
// and nothing is kept for the next time. GUI thread only.
class DeckLinkOutputModalController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool startStreamEnabled READ IsStartStreamEnabled NOTIFY StartStreamEnabledChanged)
public:
    explicit DeckLinkOutputModalController(QQuickItem* parent = nullptr);

    // Null without the window's scene, the parent or a host with a room, or when the document fails.
    static DeckLinkOutputModalController* Create(const std::shared_ptr<MainWindowServices>& mainWindow, const std::shared_ptr<RoomModalHost>& host, QQuickItem* parent,
                                                 const std::string& streamId);

    Q_INVOKABLE void execute();
    Q_INVOKABLE void closeModal();
    bool IsStartStreamEnabled() const;
    DeckLinkOutputSettingsController* GetSettingsController() const { return settings_; }

Q_SIGNALS:
    void StartStreamEnabledChanged();

private:
    std::weak_ptr<RoomModalHost> host_;
    QPointer<DeckLinkOutputSettingsController> settings_;
};
