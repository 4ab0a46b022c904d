#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include <QObject>

#include "room/RoomStatusListener.h"

class QQuickItem;
class StreamItem;

// Push-to-talk: while the chosen key is held, the local participant's microphone is on. Watches every
// key event of the application, and switches the microphone off when moderation mutes the user.
// Keys meant for a focused control of the window (a text field) are left alone. GUI thread; no lock.
class PushToTalkHandler : public QObject, public Halvoren::RoomStatusListener {
    Q_OBJECT
public:
    // The control of the main window that has the keyboard focus, or null.
    using FocusSource = std::function<QQuickItem*()>;

    explicit PushToTalkHandler(FocusSource focus);
    ~PushToTalkHandler() override;

    void SetStream(const std::shared_ptr<StreamItem>& stream) { stream_ = stream; }
    // The decimal Qt key code; empty turns push-to-talk off, and so does a text that is no key.
    void SetPushToTalkKey(const std::string& text);
    bool IsPushing() const { return pushing_; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnKickedFromRoom() override {}
    void OnMuted() override;

private:
    std::shared_ptr<StreamItem> stream_;
    std::set<int> keys_;
    bool pushing_ = false;
    FocusSource focus_;
};
