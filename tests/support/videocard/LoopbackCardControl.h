#pragma once

#include "capture/decklink/DeckLinkInterfaces.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Test control of the loopback card driver (LoopbackCardDriver.cpp), which the card code loads by
// path like any driver. A test reaches this through the driver's extra entry point
// "HalvorenLoopbackCardControl". Cards take every pixel format; frames scheduled on a card's output
// reach the input of the card it is linked to at their display times, with the audio scheduled
// meanwhile and the frame's colour and HDR metadata, and a format the input was not enabled for
// is announced first as a detected format change. Any thread may call the control.
namespace Halvoren::Loopback {

struct CardSpec {
    std::string name = "Loopback Card";
    std::string model = "Loopback 8K";
    bool hasInput = true;
    bool hasOutput = true;
    bool hasAttributes = true;
    bool hdrMetadata = true;      // 'hdrm'
    bool colorMetadata = true;    // 'cmet': input frames carry colour metadata
    bool dualLink = false;
    bool quadLink = false;
    bool hasEDID = true;
    int64_t inputConnections = 3; // SDI | HDMI
    int64_t outputConnections = 3;
    // Subscribe holds a reference on the subscriber until Unsubscribe, as a COM driver does.
    bool subscribeTakesReference = false;
};

struct FrameMetadata {
    int64_t colorSpace = 0;
    std::optional<int64_t> eotf;       // present: the frame carries HDR metadata
    double hdr[12] = {};               // red x, y, green x, y, blue x, y, white x, y, max lum, min lum, maxCLL, maxFALL
};

struct InputFrame {
    Halvoren::BMDDisplayMode mode = 0;
    Halvoren::BMDPixelFormat format = 0;
    long width = 0;
    long height = 0;
    long rowBytes = 0;
    std::vector<uint8_t> bytes;
    Halvoren::BMDFrameFlags flags = 0;
    FrameMetadata metadata;
    bool hasMetadata = false;
    std::vector<uint8_t> audio;  // interleaved samples of the input's enabled type and channel count
    long audioFrames = 0;
};

struct ScheduledFrame {
    int64_t displayTime = 0;
    int64_t duration = 0;
    int64_t timeScale = 0;
    Halvoren::BMDPixelFormat format = 0;
};

class Control {
public:
    // Adds a card and reports its arrival; the index stays valid until Reset.
    virtual int AddCard(const CardSpec& spec) = 0;
    // Reports the card's removal. The driver keeps the card's object until Reset, so SetBusy and
    // NotificationSubscribers still reach whoever stayed subscribed to it.
    virtual void RemoveCard(int card) = 0;
    virtual void LinkOutputToInput(int outputCard, int inputCard) = 0;
    // Sets the card's 'busy' status and notifies its status subscribers.
    virtual void SetBusy(int card, int64_t bits) = 0;
    virtual void SetStatusInt(int card, uint32_t item, int64_t value) = 0;
    // Every later call of that name ("EnableAudioOutput", "SetCallback", ...) returns result; 0 clears.
    virtual void FailCall(int card, const std::string& call, int32_t result) = 0;
    virtual int CallCount(int card, const std::string& call) = 0;
    // The output's stream time, fixed for tests of scheduling (-1 follows the clock again).
    virtual void SetStreamTime(int card, int64_t microseconds) = 0;
    virtual std::vector<ScheduledFrame> Scheduled(int card) = 0;
    // Hands a frame to the card's input callback on the calling thread, after a detected format
    // change when the input was enabled for another mode or format. False without a callback.
    virtual bool DeliverFrame(int card, const InputFrame& frame) = 0;
    // Hands `count` copies of the frame to the input back to back, all copied before the first goes:
    // the time between two arrivals is the input's own, not that of copying a large picture. The
    // number the input took.
    virtual int DeliverFrames(int card, const InputFrame& frame, int count) = 0;
    // Frames the input callback received and returned from, and enabled input state.
    virtual int DeliveredFrames(int card) = 0;
    virtual Halvoren::BMDPixelFormat EnabledInputFormat(int card) = 0;
    virtual uint32_t EnabledAudioChannels(int card) = 0;
    virtual int NotificationSubscribers(int card) = 0;
    virtual int DiscoveryInstalls() = 0;
    virtual Halvoren::IDeckLink* CardObject(int card) = 0;
    // While held, ScheduleVideoFrame waits; SchedulesWaiting counts the calls waiting.
    virtual void HoldScheduling(int card, bool hold) = 0;
    virtual int SchedulesWaiting(int card) = 0;
    // Frames the output played out: scheduled frames that reached their display time before a stop
    // of playback discarded them.
    virtual int DisplayedFrames(int card) = 0;
    // While held, frames scheduled on the card's output wait there; released, those already due reach
    // the linked input back to back. PendingPlayout counts the frames waiting.
    virtual void HoldPlayout(int card, bool hold) = 0;
    virtual int PendingPlayout(int card) = 0;
    // Removes every card (reporting their removal), link, failure and count.
    virtual void Reset() = 0;

protected:
    virtual ~Control() = default;
};

} // namespace Halvoren::Loopback

extern "C" Halvoren::Loopback::Control* HalvorenLoopbackCardControl();
