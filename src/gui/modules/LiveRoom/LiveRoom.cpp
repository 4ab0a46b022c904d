#include "modules/LiveRoom/LiveRoom.h"

#include "modules/Room/DeleteOnOwnThread.h"
#include "modules/Room/PushToTalkHandler.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamsOrderingHandler.h"

std::shared_ptr<LiveRoom> LiveRoom::Create()
{
    return std::shared_ptr<LiveRoom>(new LiveRoom(), DeleteOnOwnThread());
}

LiveRoom::LiveRoom()
{
    for (auto change : {&StreamRoom::ParticipantListChanged, &StreamRoom::ContentStreamListChanged}) {
        connect(this, change, this, &LiveRoom::ScreenChanged);
    }
    connect(this, &StreamRoom::RoomNameChanged, this, &LiveRoom::ScreenChanged);
}

QStringList LiveRoom::GetStreamLines()
{
    std::vector<std::string> order;
    if (const auto ordering = GetStreamsOrderingHandler()) {
        for (const auto& entry : ordering->GetOrderedStreams()) {
            order.push_back(entry.streamId);
        }
    }
    QStringList lines;
    for (const auto& id : order) {
        if (const auto item = GetStream(id)) {
            // Others' names are shown as plain text by the screen.
            lines.append(item->GetName() + QStringLiteral(" \u2014 ")
                         + QString::fromStdString(GetDisplayNameOfStreamOwner(id)));
        }
    }
    return lines;
}

void LiveRoom::Terminate()
{
    StreamRoom::Terminate();
    pushToTalkHandler_.reset();
}

void LiveRoom::CompleteInit()
{
    StreamRoom::CompleteInit();
}

void LiveRoom::RoomConnectionComplete()
{
    StreamRoom::RoomConnectionComplete();
    Q_EMIT RoomConnected();
}

void LiveRoom::AddStream(std::shared_ptr<StreamItem> item)
{
    if (item) {
        connect(item.get(), &StreamItem::NameChanged, this, &LiveRoom::ScreenChanged);
    }
    if (const auto ordering = GetStreamsOrderingHandler()) {
        connect(ordering.get(), &StreamsOrderingHandler::StreamsChanged, this, &LiveRoom::ScreenChanged,
                Qt::UniqueConnection);
    }
    StreamRoom::AddStream(std::move(item));
}

void LiveRoom::RemoveStream(const std::string& streamId)
{
    StreamRoom::RemoveStream(streamId);
}

void LiveRoom::RoomDoesNotExist()
{
    Q_EMIT RoomMissing();
}

Halvoren::VideoRoomDelegate::VideoFrameCallback LiveRoom::GetVideoFrameCallback(const std::string& streamId)
{
    return [weak = weak_from_this(), streamId](std::shared_ptr<Halvoren::VideoFrameBuffer> frame) {
        if (const auto room = weak.lock()) {
            room->HandleVideoFrame(streamId, frame);
        }
    };
}

Halvoren::VideoRoomDelegate::AudioSampleCallback LiveRoom::GetAudioSampleCallback(const std::string& streamId)
{
    return [weak = weak_from_this(), streamId](const void* samples, int bits, int rate, size_t channels,
                                                size_t frames, int64_t timestamp) {
        if (const auto room = weak.lock()) {
            room->HandleAudioSegment(streamId, samples, bits, rate, channels, frames, timestamp);
        }
    };
}

Halvoren::VideoRoomDelegate::AudioLevelsCallback LiveRoom::GetAudioLevelsCallback(const std::string&)
{
    return {};
}

void LiveRoom::OnConnectionStatusUpdate(const std::string& streamId, bool hasConnectionIssues)
{
    if (const auto item = GetStream(streamId)) {
        item->SetHasConnectionIssues(hasConnectionIssues);
    }
}

void LiveRoom::OnKickedFromRoom()
{
    Q_EMIT KickedFromRoom();
}

void LiveRoom::OnMuted()
{
    if (pushToTalkHandler_) {
        pushToTalkHandler_->OnMuted();
    }
}

void LiveRoom::RequestControlPermission(const std::string&, const std::string&)
{
    // Remote control of the local share is asked for in the play bar, which comes with its own screen.
}
