#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

namespace Halvoren {
class VideoFrameBuffer;
}

// The playback snapshot of one controllable stream, as the play bar shows it.
struct SharedPlaybackInfo {
    int64_t progress = 0; // milliseconds
    int64_t duration = 0; // milliseconds; 0 while none is known
    bool isPaused = true;
    bool isBuffering = false;
    double volume = 0.75; // volume position 0..1; 0.75 is 0 dB
    int privileges = 0;   // 0 only the publisher controls playback, 1 every participant does

    bool operator==(const SharedPlaybackInfo&) const = default;
};

// The one interface through which the play bar drives a controllable stream, whatever serves it
// (shared files, editor input, the asset-playback sidecar). Operations report their own failures.
class SharedPlaybackManagerInterface : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Leaves frame empty and sets loading while a preview of the position is still being made.
    virtual void GetStreamPreview(const std::string& streamId, int64_t position,
                                  std::shared_ptr<Halvoren::VideoFrameBuffer>& frame, bool& loading) = 0;
    virtual void SeekStream(const std::string& streamId, int64_t millis, bool relative) = 0;
    virtual void PlayStream(const std::string& streamId) = 0;
    virtual void PauseStream(const std::string& streamId) = 0;
    virtual void SetStreamVolume(const std::string& streamId, double volume) = 0;
    virtual std::optional<SharedPlaybackInfo> GetSharedPlaybackInfo(const std::string& streamId) = 0;

Q_SIGNALS:
    // A failure to tell the user, as a toast of the given Toast::Type; the room's window shows it.
    void FailureToShow(int toastType, const QString& message);

protected:
    // Announces the failure; a test manager records instead.
    virtual void ShowFailure(int toastType, const QString& message);
};

// The texts of playback failures shown to the user.
class SharedPlaybackError {
public:
    enum SharedPlaybackErrorType : int32_t {
        StreamStartFailed = 0,
        PlaybackInstructionFailed = 1,
        StreamFinishedAbruptly = 2,
    };
    static std::string SharedPlaybackErrorTypeToString(SharedPlaybackErrorType type);
};
