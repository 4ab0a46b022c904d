/*
 * Opens the microphone while a chosen key is held, by watching the key events of the whole
 * application. pushing_ records that the key opened it, and is cleared on release or by OnMuted.
 */
#include "modules/Room/PushToTalkHandler.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QtDebug>
#include <stdexcept>

#include "config/Configuration.h"
#include "modules/Room/StreamItem.h"
#include "room/VideoRoom.h"

PushToTalkHandler::PushToTalkHandler(FocusSource focus) : focus_(std::move(focus))
{
    SetPushToTalkKey(Halvoren::Configuration::GetPropertyString("Device.PushToTalkKey", {}));
    QCoreApplication::instance()->installEventFilter(this);
    Halvoren::VideoRoom::Instance()->AddRoomStatusListener(this);
}

PushToTalkHandler::~PushToTalkHandler()
{
    Halvoren::VideoRoom::Instance()->RemoveRoomStatusListener(this);
}

void PushToTalkHandler::SetPushToTalkKey(const std::string& text)
{
    // Text that gives no number leaves the set empty, so no key matches.
    keys_.clear();
    if (text.empty()) {
        return;
    }
    try {
        keys_.insert(std::stoi(text));
    } catch (const std::invalid_argument&) {
        qWarning("Invalid push to talk Key Value");
    } catch (const std::out_of_range&) {
        qWarning("Out of range push to talk Key Value");
    }
}

bool PushToTalkHandler::eventFilter(QObject*, QEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && event->type() != QEvent::KeyRelease) {
        return false;
    }
    if (focus_) {
        const QQuickItem* item = focus_();
        // Keys typed into the focused item are not taken as push to talk.
        if (item && item->hasActiveFocus() && qobject_cast<QQuickItem*>(item->parent())) {
            return false;
        }
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (!keys_.contains(key)) {
        return false;
    }
    if (!press) {
        if (pushing_) {
            pushing_ = false;
            if (stream_ && stream_->HasAudioSource()) {
                stream_->SetAudioCaptureEnabled(false);
            }
        }
    } else if (!pushing_ && stream_ && !stream_->IsAudioCaptureEnabled(false) && stream_->HasAudioSource()) {
        pushing_ = true;
        stream_->SetAudioCaptureEnabled(true);
    }
    // The event is not consumed, so the key keeps its usual effect.
    return false;
}

void PushToTalkHandler::OnMuted()
{
    pushing_ = false;
    if (stream_ && stream_->HasAudioSource()) {
        stream_->SetAudioCaptureEnabled(false);
    }
}
