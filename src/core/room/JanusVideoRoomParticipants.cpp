// Participants and subscriptions of the signalling client.
#include <algorithm>
#include <atomic>
#include <utility>

#include <QTimer>

#include "log/Logger.h"
#include "room/JanusJson.h"
#include "room/JanusVideoRoomClient.h"
#include "room/VideoRoomConnection.h"
#include "room/input/RemoteInputHandler.h"

namespace Halvoren {

using namespace JanusJson;

namespace {
const char* kCategory = "Signaling";
// Fifteen seconds. One limit serves three places that have to agree: RemoveTimedOutSubscriptions
// frees the slot, SubscriptionsComplete stops waiting for the publisher, and the timer in
// SubscribeToIncomingStreamsIfNeeded fires 100 ms later, when both of these already hold.
constexpr auto kSubscriptionTimeout = std::chrono::nanoseconds(15'000'000'000);
// Compared with the size of pendingSubscriptionTimes_, not of pendingSubscriptions_, so a request
// that timed out no longer counts although its ID may still be pending.
constexpr size_t kMaxPendingSubscriptions = 5;
// Publishers who (re)join together are listed to each other before Janus has their media: asked
// again after 0.5, 1, 2, 4, 8 and 8 s, and after that only when they announce their media.
constexpr auto kFeedRetryFirstDelay = std::chrono::milliseconds(500);
constexpr auto kFeedRetryLongestDelay = std::chrono::milliseconds(8000);
// The sixth refusal still starts a timer; the seventh does not, see WaitForFeed.
constexpr int kFeedRetryAttempts = 6;

// The wait before the nth try of a back-off (from 1): doubling from the first delay up to the longest.
std::chrono::milliseconds BackOffDelay(int nth)
{
    // The clamp keeps the shift within 0 to 5 however large nth grows, which matters because
    // ResubscribeAfterFailure counts failures without a limit. For nth = 3 the result is 500 * 4 =
    // 2000 ms; for nth = 6 it is 500 * 32 = 16000 ms, cut to 8000.
    return std::min<std::chrono::milliseconds>(kFeedRetryFirstDelay * (1 << std::clamp(nth - 1, 0, 5)),
                                               kFeedRetryLongestDelay);
}
} // namespace

// Reads one element of a participant's "streams" array. A value that is not an object leaves the
// members at their defaults, and an unknown "type" leaves just the type at its default.
JanusVideoRoomClient::StreamComponent::StreamComponent(const json& value)
{
    if (!value.is_object())
        return;
    const std::string kind = String(value, "type");
    if (kind == "video")
        type = StreamComponentType::Video;
    else if (kind == "audio")
        type = StreamComponentType::Audio;
    else if (kind == "data")
        type = StreamComponentType::Data;
    if (value.contains("mindex"))
        mindex = U64(value.at("mindex"));
    mid = String(value, "mid");
    codec = String(value, "codec");
}

// Builds a participant from one list element. Whether it publishes is not read from the JSON: the
// caller decides it by the list in which the element was found.
JanusVideoRoomClient::Participant::Participant(const json& value, bool isPublisher) : isPublisher(isPublisher)
{
    if (value.is_object()) {
        const json& idValue = Member(value, "id");
        // The ID may come as a number or as a string. A number is kept in both forms, as in 42 and
        // "42", because the maps are keyed by the text while some servers want the number when a
        // subscription joins. A string ID leaves numericId untouched.
        if (const auto number = NonNegative(idValue)) {
            numericId = *number;
            id = std::to_string(numericId);
        } else if (idValue.is_string()) {
            id = idValue.get<std::string>();
        }
        display = String(value, "display");
        streamId = String(Member(value, "metadata"), "stream_id");
    }
    // Has to follow the reading of the ID. An element with ID 42 and no "stream_id" in its
    // metadata gets the stream ID "42"; the stream ID stays empty only if the ID is empty too.
    if (streamId.empty())
        streamId = id;
    if (Member(value, "streams").is_array())
        for (const json& element : value.at("streams"))
            streams.emplace_back(element);
}

// Returns true only for a participant that was not in the list before. An ignored, rejected,
// unchanged or merely updated one gives false, so callers can use the result to report a join.
bool JanusVideoRoomClient::AddOrUpdateParticipant(const Participant& participant)
{
    // Has to come before the ignore test below, which turns recording agents away: the agent's
    // presence is reported, yet it never becomes a remote participant. This method can only raise
    // the flag; a list refresh can also lower it.
    if (!recordingAgentPresent_ && StreamIdentifier(participant.streamId, true).type == StreamType::RecordingAgent) {
        recordingAgentPresent_ = true;
        if (auto connection = owner_.lock())
            connection->RecordingAgentPresenceChanged(true);
    }
    // The test for an empty own ID matters before we have one: otherwise a participant listed
    // without an ID would be taken for ourselves.
    if (ShouldIgnoreIncomingStream(participant.streamId) || (!ownPublisherId_.empty() && participant.id == ownPublisherId_)) {
        LOG(Logger::Debug, kCategory, "Ignoring incoming stream: %s (%s)", participant.id.c_str(),
            participant.streamId.c_str());
        return false;
    }
    bool added = false;
    {
        // The search for a stream ID already taken and the insertion share one lock, so two
        // participants cannot both pass the check and then both claim the stream.
        std::lock_guard lock(participantsMutex_);
        // Every publisher names its own stream: a second one under a stream ID already taken would
        // share the first one's subscription and data channel, and speak in its name.
        for (const auto& [otherId, other] : remoteParticipants_)
            if (otherId != participant.id && other->streamId == participant.streamId) {
                LOG(Logger::Warning, kCategory, "Ignoring participant %s: stream %s is published by participant %s",
                    participant.id.c_str(), participant.streamId.c_str(), otherId.c_str());
                return false;
            }
        auto it = remoteParticipants_.find(participant.id);
        if (it == remoteParticipants_.end()) {
            LOG(Logger::Debug, kCategory, "Adding remote participant: %s (%s)", participant.id.c_str(),
                participant.streamId.c_str());
            auto entry = std::make_shared<RemoteParticipant>(participant);
            // Listed again after our own connection came back: the one we knew, as far as we can tell.
            if (const auto earlier = earlierAppearances_.find(participant.id); earlier != earlierAppearances_.end()) {
                // With the earlier number, GetParticipantAppearance gives the same answer as
                // before the reconnection. The record is used up here, so if the participant
                // leaves and returns later, it gets a new number.
                entry->appearance = earlier->second;
                earlierAppearances_.erase(earlier);
            }
            remoteParticipants_.emplace(participant.id, std::move(entry));
            added = true;
        } else {
            LOG(Logger::Debug, kCategory, "Updating remote participant: %s (%s)", participant.id.c_str(),
                participant.streamId.c_str());
            // Assigning through the base class reference replaces what the server listed and
            // leaves alone the members that RemoteParticipant adds, so an update does not disturb
            // a running subscription. An identical listing ends here without notifying anyone.
            Participant& stored = *it->second;
            if (stored == participant)
                return false;
            stored = participant;
        }
    }
    // Reached for a changed participant as well as a new one, so the connection may be given a
    // stream ID it already had.
    if (subscriptionsEnabled_)
        if (auto connection = owner_.lock())
            connection->AddIncomingStream(participant.streamId);
    NotifyParticipantListChange();
    return added;
}

// Takes a participant out of the list, the pending subscriptions, the input handler and the
// connection. An ID that is not listed has no stream and no appearance, so those two steps are
// skipped, but the list is still announced.
void JanusVideoRoomClient::RemoveParticipant(const std::string& participantId)
{
    // Looked up first, because the stream ID can no longer be found once the entry is erased.
    const std::string streamId = GetIncomingStreamIDForParticipantID(participantId);
    uint64_t appearance = 0;
    {
        std::lock_guard lock(participantsMutex_);
        // RemovePendingSubscription locks the same mutex again, as several methods here do while
        // holding it, so participantsMutex_ has to be a recursive one. Dropping the pending entry
        // also frees its slot for the next subscription pass.
        RemovePendingSubscription(participantId, nullptr);
        if (const auto found = remoteParticipants_.find(participantId); found != remoteParticipants_.end()) {
            appearance = found->second->appearance;
            remoteParticipants_.erase(found);
        }
    }
    // Whatever it was let do ends with it: an ID seen again later is somebody new.
    if (appearance)
        RemoteInputHandler::Instance()->ForgetParticipant(participantId, appearance);
    if (!streamId.empty())
        if (auto connection = owner_.lock())
            connection->RemoveStream(streamId);
    NotifyParticipantListChange();
}

// Clears away participants known before a reconnection whose stream IDs the new list does not
// contain. Streams that are listed again are left to AddOrUpdateParticipant.
void JanusVideoRoomClient::RemoveStreamsNotListedAgain(const std::set<std::string>& listedStreamIds)
{
    // Their peer connections went with the old connection; what the room still shows of them goes
    // the way of any participant's who leaves.
    bool removed = false;
    // The exchange empties earlierStreams_ before the loop, so the leftovers are handled once and
    // a second refresh finds nothing to do.
    for (const auto& [participantId, streamId] : std::exchange(earlierStreams_, {})) {
        if (listedStreamIds.count(streamId))
            continue;
        LOG(Logger::Debug, kCategory, "Participant left room while disconnected: %s (%s)", participantId.c_str(),
            streamId.c_str());
        uint64_t appearance = 0;
        {
            std::lock_guard lock(participantsMutex_);
            // If the ID is listed again already, under another stream, a pending subscription
            // belongs to the new entry and has to stay.
            if (!remoteParticipants_.count(participantId))
                RemovePendingSubscription(participantId, nullptr);
            if (const auto earlier = earlierAppearances_.find(participantId); earlier != earlierAppearances_.end()) {
                appearance = earlier->second;
                earlierAppearances_.erase(earlier);
            }
        }
        RemoteInputHandler::Instance()->ForgetParticipant(participantId, appearance);
        if (!streamId.empty())
            if (auto connection = owner_.lock())
                connection->RemoveStream(streamId);
        removed = true;
    }
    if (removed)
        NotifyParticipantListChange();
}

// Sends the connection the full list of stream IDs rather than a difference. The callback runs
// with participantsMutex_ held, so it must not wait for another thread that needs this mutex.
void JanusVideoRoomClient::NotifyParticipantListChange()
{
    std::lock_guard lock(participantsMutex_);
    std::vector<std::string> streamIds;
    for (const auto& [id, participant] : remoteParticipants_) {
        if (participant->streamId.empty()) {
            LOG(Logger::Warning, kCategory, "No stream ID for participant %s", id.c_str());
            continue;
        }
        streamIds.push_back(participant->streamId);
    }
    if (auto connection = owner_.lock())
        connection->OnParticipantListUpdated(streamIds);
}

// Handles a partial list: it adds and updates, but somebody missing from it is not taken to have
// left. That conclusion is drawn only from a full refresh or a departure event.
void JanusVideoRoomClient::UpdateParticipants(const json& data)
{
    std::set<std::string> seen;
    if (Member(data, "publishers").is_array()) {
        bool anyAdded = false;
        std::vector<std::string> announcedFeeds;
        for (const json& element : data.at("publishers")) {
            Participant participant(element, true);
            // Remembered even if the participant is then ignored, so that an attendee entry with
            // the same ID cannot turn a publisher into a non-publisher further down.
            seen.insert(participant.id);
            if (AddOrUpdateParticipant(participant)) {
                anyAdded = true;
                LOG(Logger::Debug, kCategory, "Participant joined room: %s (%s)", participant.id.c_str(),
                    participant.streamId.c_str());
            }
            std::lock_guard lock(participantsMutex_);
            // The IDs are collected first and retried after the loop, since each retry starts a
            // subscription pass of its own, which is better run once the whole list has been taken
            // in.
            if (auto it = remoteParticipants_.find(participant.id);
                it != remoteParticipants_.end() && it->second->awaitingFeed)
                announcedFeeds.push_back(participant.id);
        }
        // A publisher announces its media once Janus has it: a subscription refused for want of it
        // is asked again now rather than at the end of its back-off.
        for (const auto& id : announcedFeeds)
            RetrySubscription(id, std::nullopt);
        if (anyAdded)
            SubscribeToIncomingStreamsIfNeeded();
    }
    if (Member(data, "attendees").is_array()) {
        for (const json& element : data.at("attendees")) {
            Participant participant(element, false);
            if (seen.count(participant.id))
                continue;
            if (AddOrUpdateParticipant(participant))
                LOG(Logger::Debug, kCategory, "Participant joined room: %s (%s)", participant.id.c_str(),
                    participant.streamId.c_str());
        }
    }
}

// Treats the response as the complete state of the room and brings the local list in line with it:
// leftovers of the old connection go first, then those who left, then additions and updates, and
// finally a subscription pass. A malformed response changes nothing.
bool JanusVideoRoomClient::HandleParticipantListRefreshResponse(const json& message)
{
    const json& data = Member(Member(message, "plugindata"), "data");
    if (!IsString(message, "janus", "success") || !Member(data, "participants").is_array())
        return (LOG(Logger::Warning, kCategory, "%s: unexpected message content", "HandleParticipantListRefreshResponse"),
                false);
    LOG(Logger::Debug, kCategory, "Received participant list (refresh)");
    // Keyed by ID, so each participant is handled once. Entries of "participants" count as
    // publishers and win over an attendee entry with the same ID; our own streams are left out.
    std::map<std::string, Participant> fresh;
    for (const json& element : data.at("participants")) {
        Participant participant(element, true);
        if (!IsOutgoingStream(participant.streamId))
            fresh[participant.id] = participant;
    }
    if (Member(data, "attendees").is_array()) {
        for (const json& element : data.at("attendees")) {
            Participant participant(element, false);
            if (!fresh.count(participant.id) && !IsOutgoingStream(participant.streamId))
                fresh[participant.id] = participant;
        }
    }
    bool agentPresent = false;
    for (const auto& [id, participant] : fresh) {
        if (StreamIdentifier(participant.streamId, true).type == StreamType::RecordingAgent) {
            agentPresent = true;
            break;
        }
    }
    // A full list can prove absence, so here the flag may go either way, and the connection is
    // told only when it changes.
    if (agentPresent != recordingAgentPresent_) {
        recordingAgentPresent_ = agentPresent;
        if (auto connection = owner_.lock())
            connection->RecordingAgentPresenceChanged(agentPresent);
    }
    std::set<std::string> listedStreamIds;
    for (const auto& [id, participant] : fresh)
        listedStreamIds.insert(participant.streamId);
    // Has to run before the additions. If participant 42 comes back under a different stream ID,
    // its earlier appearance is dropped here; the other way round, the new entry would inherit it.
    RemoveStreamsNotListedAgain(listedStreamIds);
    // Collected first because RemoveParticipant erases from the very map this loop walks through.
    std::vector<std::string> departed;
    {
        std::lock_guard lock(participantsMutex_);
        for (const auto& [id, participant] : remoteParticipants_) {
            if (!fresh.count(id)) {
                LOG(Logger::Debug, kCategory, "Participant left room: %s (%s)", id.c_str(),
                    participant->streamId.c_str());
                departed.push_back(id);
            }
        }
    }
    // Removal comes before addition so that a stream ID becomes free. If participant 7 left and
    // participant 9 now publishes the same stream, adding 9 first would be refused as a duplicate.
    for (const auto& id : departed)
        RemoveParticipant(id);
    for (const auto& [id, participant] : fresh)
        if (AddOrUpdateParticipant(participant))
            LOG(Logger::Debug, kCategory, "Participant joined room: %s (%s)", id.c_str(), participant.streamId.c_str());
    SubscribeToIncomingStreamsIfNeeded();
    return true;
}

// The key's value may be a text or a non-negative number, which is converted to the text form used
// as map key; anything else is ignored. The log line is used as a format and needs exactly one %s.
void JanusVideoRoomClient::HandleParticipantDeparture(const json& data, const char* key, const char* logLine)
{
    if (!Has(data, key))
        return;
    const json& value = data.at(key);
    std::string participantId;
    if (value.is_string())
        participantId = value.get<std::string>();
    else if (const auto number = NonNegative(value))
        participantId = std::to_string(*number);
    if (participantId.empty())
        return;
    LOG(Logger::Debug, kCategory, logLine, participantId.c_str());
    RemoveParticipant(participantId);
    // The departure may have freed a slot for a waiting publisher, or removed the last one that
    // kept the subscriptions from being complete.
    SubscribeToIncomingStreamsIfNeeded();
}

void JanusVideoRoomClient::HandlePublisherLeftRoom(const json& data)
{
    HandleParticipantDeparture(data, "leaving", "Publisher left room: %s");
}

// Treated like leaving: the whole entry is removed, not just its publisher mark. The participant
// has to be listed again to reappear.
void JanusVideoRoomClient::HandlePublisherStoppedPublishing(const json& data)
{
    HandleParticipantDeparture(data, "unpublished", "Publisher stopped publishing: %s");
}

// A handle of 0 marks a participant without an attached subscription, so pass a real handle: 0
// would match the first such participant. An unknown handle gives an empty string.
std::string JanusVideoRoomClient::GetRemoteParticipantIDForHandleID(uint64_t handleId)
{
    std::lock_guard lock(participantsMutex_);
    for (const auto& [id, participant] : remoteParticipants_)
        if (participant->subscriptionHandleId == handleId)
            return participant->id;
    return {};
}

std::string JanusVideoRoomClient::GetIncomingStreamIDForParticipantID(const std::string& participantId)
{
    std::lock_guard lock(participantsMutex_);
    const auto it = remoteParticipants_.find(participantId);
    return it == remoteParticipants_.end() ? std::string() : it->second->streamId;
}

std::string JanusVideoRoomClient::GetIncomingStreamIDForHandleID(uint64_t handleId)
{
    std::lock_guard lock(participantsMutex_);
    for (const auto& [id, participant] : remoteParticipants_)
        if (participant->subscriptionHandleId == handleId)
            return participant->streamId;
    return {};
}

// Our own streams count once they are started; otherwise the answer comes from the remote list,
// and an unknown stream gives false. The first lock is released before the second is taken, so
// this method never holds both mutexes.
bool JanusVideoRoomClient::IsPublisherStream(const std::string& streamId)
{
    {
        std::lock_guard lock(outgoingStreamsMutex_);
        if (startedOutgoingStreamIds_.count(streamId))
            return true;
    }
    std::lock_guard lock(participantsMutex_);
    for (const auto& [id, participant] : remoteParticipants_)
        if (participant->streamId == streamId)
            return participant->isPublisher;
    return false;
}

// An empty result means either that no participant has this stream or that its participant gave no
// display name.
std::string JanusVideoRoomClient::GetIncomingStreamDisplayName(const std::string& streamId)
{
    std::lock_guard lock(participantsMutex_);
    for (const auto& [id, participant] : remoteParticipants_)
        if (participant->streamId == streamId)
            return participant->display;
    return {};
}

// The counter is shared by all clients in the process, so two appearances never get the same
// number, even in different rooms. It starts at 1, which leaves 0 free to mean that there is none.
uint64_t JanusVideoRoomClient::NextAppearance()
{
    static std::atomic<uint64_t> last {0};
    return ++last;
}

uint64_t JanusVideoRoomClient::GetParticipantAppearance(const std::string& participantId)
{
    std::lock_guard lock(participantsMutex_);
    const auto found = remoteParticipants_.find(participantId);
    return found == remoteParticipants_.end() ? 0 : found->second->appearance;
}

// Subscriptions.

bool JanusVideoRoomClient::ShouldIgnoreIncomingStream(const std::string& streamId)
{
    if (IsOutgoingStream(streamId))
        return true;
    const StreamType type = StreamIdentifier(streamId, true).type;
    return type == StreamType::Dummy || type == StreamType::RecordingAgent;
}

// One pass over the publishers, run again after changes to the list and after time-outs. It
// requests as many subscriptions as there are free slots and leaves the rest to a later pass. The
// result is true on every path, even if a request could not be sent.
bool JanusVideoRoomClient::SubscribeToIncomingStreamsIfNeeded()
{
    if (!subscriptionsEnabled_) {
        LOG(Logger::Debug, kCategory, "Skipping stream subscriptions as disabled");
        return true;
    }
    std::lock_guard lock(participantsMutex_);
    // Comes first so that slots held by requests that got no answer can be given out in this same
    // pass.
    RemoveTimedOutSubscriptions();
    if (SubscriptionsComplete()) {
        LOG(Logger::Debug, kCategory, "All subscriptions complete");
        // Called with the mutex held, and again by each later pass that finds everything complete,
        // so it has to cope with being repeated.
        OnSubscriptionsSettled();
        return true;
    }
    LOG(Logger::Debug, kCategory, "Subscribing to any new incoming streams");
    for (auto& [id, participant] : remoteParticipants_) {
        // A request that timed out or failed keeps its mark, so this loop does not repeat it on
        // its own. RetrySubscription and the callback in ResubscribeAfterFailure clear the mark
        // when another try is due.
        if (!participant->isPublisher || participant->subscriptionRequested)
            continue;
        // With seven new publishers and no slot taken, five are requested now and two wait for a
        // later pass.
        if (pendingSubscriptionTimes_.size() >= kMaxPendingSubscriptions)
            break;
        LOG(Logger::Debug, kCategory, "Subscribing to incoming stream: %s (%s)", id.c_str(),
            participant->streamId.c_str());
        // Entered before sending, because the attach response names no participant and is matched
        // against this collection. The handle of 0 set below marks the entry as still waiting for
        // that response.
        pendingSubscriptions_.insert(id);
        const auto now = std::chrono::steady_clock::now();
        participant->subscriptionRequested = true;
        participant->subscriptionTime = now;
        participant->subscriptionHandleId = 0;
        LOG(Logger::Debug, kCategory, "Attaching to Janus plugin for incoming stream: %s", id.c_str());
        // Only a request that went out takes a slot. One that could not be sent is still marked as
        // requested and holds back completion until its time runs out.
        if (Send(ComposePluginAttachMessage(primaryStreamId_), SubscriptionPluginAttach))
            pendingSubscriptionTimes_.emplace(id, now);
        // Nothing else may happen in the room while the join waits for this subscription: a pass
        // of its own, just after it would time out, lets the join go on. A later socket connection
        // runs a join sequence of its own, which such a pass must not cut into.
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kSubscriptionTimeout) +
                               std::chrono::milliseconds(100),
                           Qt::PreciseTimer, this, [this, connectionCount = webSocketConnections_] {
                               if (webSocketConnections_ == connectionCount)
                                   SubscribeToIncomingStreamsIfNeeded();
                           });
    }
    return true;
}

// Called when a publisher has no media to subscribe to yet. It gives up the present handle and
// plans another try, with the wait growing at each refusal.
void JanusVideoRoomClient::WaitForFeed(const std::string& participantId, uint64_t handle)
{
    std::shared_ptr<RemoteParticipant> participant;
    int attempt = 0;
    {
        std::lock_guard lock(participantsMutex_);
        const auto it = remoteParticipants_.find(participantId);
        if (it == remoteParticipants_.end())
            return;
        participant = it->second;
        participant->awaitingFeed = true;
        participant->subscriptionHandleId = 0;
        // The count also identifies the timer started below: once a later refusal has raised it,
        // an older timer no longer matches in RetrySubscription.
        attempt = ++participant->feedAttempts;
    }
    // The handle joined nothing; Janus would keep it until the session ends.
    Send(ComposeMessage(json{{"janus", "detach"}, {"session_id", sessionId_}, {"handle_id", handle}}), NoHandler);
    GiveUpSubscription(participantId);
    // From the seventh refusal on no timer is started. The awaitingFeed mark stays set, so
    // UpdateParticipants can still start a new try when the publisher is announced.
    if (attempt > kFeedRetryAttempts) {
        LOG(Logger::Warning, kCategory, "Publisher %s still has no feed; waiting for it to announce its media",
            participantId.c_str());
        return;
    }
    const auto delay = BackOffDelay(attempt);
    LOG(Logger::Debug, kCategory, "Publisher %s has no feed yet; subscribing again in %lld ms", participantId.c_str(),
        static_cast<long long>(delay.count()));
    AfterBackOff(delay, participantId, participant, nullptr,
                 [this, participantId, attempt] { RetrySubscription(participantId, attempt); });
}

// Makes a publisher waiting for its feed eligible again. A timer passes its attempt number, an
// announcement passes none and matches any. If an announcement overtakes the timer of attempt 3
// and is refused as attempt 4, the old timer finds 4 instead of 3 and does nothing.
void JanusVideoRoomClient::RetrySubscription(const std::string& participantId, std::optional<int> attempt)
{
    {
        std::lock_guard lock(participantsMutex_);
        const auto it = remoteParticipants_.find(participantId);
        if (it == remoteParticipants_.end())
            return;
        RemoteParticipant& participant = *it->second;
        if (!participant.awaitingFeed || (attempt && *attempt != participant.feedAttempts))
            return;
        LOG(Logger::Debug, kCategory, "Subscribing again to publisher %s (attempt %d)", participantId.c_str(),
            participant.feedAttempts + 1);
        // The entry now looks as if it had never been requested, which is what the pass below
        // looks for. The number of attempts is kept, so another refusal continues the back-off
        // instead of starting it over.
        participant.awaitingFeed = false;
        participant.subscriptionRequested = false;
        participant.subscriptionFailed = false;
        participant.subscribed = false;
        participant.subscriptionHandleId = 0;
    }
    SubscribeToIncomingStreamsIfNeeded();
}

// Replaces a subscription whose connection broke, while the participant stays listed. The wait
// grows as in BackOffDelay, 500 ms after the first failure and 2 s after the third, but this
// method sets no limit on the number of tries.
void JanusVideoRoomClient::ResubscribeAfterFailure(const std::string& participantId, const char* reason)
{
    std::shared_ptr<RemoteParticipant> participant;
    uint64_t handle = 0;
    int failures = 0;
    {
        std::lock_guard lock(participantsMutex_);
        const auto it = remoteParticipants_.find(participantId);
        // Both sides notice a failed connection: the second report finds the new subscription due.
        if (it == remoteParticipants_.end() || it->second->resubscriptionDue)
            return;
        participant = it->second;
        participant->resubscriptionDue = true;
        // Cleared under the lock, so a late message for the old handle no longer finds this
        // participant and the detach below is sent once. A handle of 0 means nothing was attached
        // yet and there is nothing to detach.
        handle = std::exchange(participant->subscriptionHandleId, 0);
        failures = ++participant->connectionFailures;
    }
    // Whatever it was let do came over the subscription that ended.
    RemoteInputHandler::Instance()->ForgetParticipant(participantId);
    const auto delay = BackOffDelay(failures);
    LOG(Logger::Warning, kCategory, "Subscription to %s lost (%s): subscribing again in %lld ms", participantId.c_str(),
        reason, static_cast<long long>(delay.count()));
    if (handle)
        Send(ComposeMessage(json{{"janus", "detach"}, {"session_id", sessionId_}, {"handle_id", handle}}), NoHandler);
    // Its peer connection goes now; the tile stays, waiting for the new subscription's media.
    if (auto connection = owner_.lock(); connection && !participant->streamId.empty())
        connection->RenewIncomingStream(participant->streamId);
    GiveUpSubscription(participantId);
    AfterBackOff(
        delay, participantId, participant,
        [](RemoteParticipant& due) {
            // Reset only when the wait is over. Clearing subscriptionRequested any sooner would
            // let a pass started by some other event subscribe before the back-off has ended.
            due.resubscriptionDue = false;
            due.subscriptionRequested = false;
            due.subscriptionFailed = false;
            due.subscribed = false;
            due.awaitingFeed = false;
            due.subscriptionHandleId = 0;
        },
        [this, participantId] {
            LOG(Logger::Debug, kCategory, "Subscribing again to publisher %s after its connection failed",
                participantId.c_str());
            SubscribeToIncomingStreamsIfNeeded();
        });
}

// Runs a delayed step only if it still applies: the socket connection must be the same and the
// participant must still be the same entry. The first callback may be null and runs under the
// lock; the second runs after the lock is released and must not be null.
void JanusVideoRoomClient::AfterBackOff(std::chrono::milliseconds delay, const std::string& participantId,
                                        const std::shared_ptr<RemoteParticipant>& participant,
                                        std::function<void(RemoteParticipant&)> ifStillListed,
                                        std::function<void()> afterwards)
{
    QTimer::singleShot(delay, this,
                       [this, weak = std::weak_ptr<RemoteParticipant>(participant), participantId,
                        ifStillListed = std::move(ifStillListed), afterwards = std::move(afterwards),
                        connectionCount = webSocketConnections_] {
                           if (webSocketConnections_ != connectionCount)
                               return;
                           {
                               std::lock_guard lock(participantsMutex_);
                               const auto it = remoteParticipants_.find(participantId);
                               // Compares objects, not IDs: someone who left and came back under
                               // the same ID has a new entry, which the old timer must not touch.
                               // The weak pointer does not keep a removed entry alive, and once
                               // expired it yields null, which matches no listed entry.
                               if (it == remoteParticipants_.end() || it->second != weak.lock())
                                   return;
                               if (ifStillListed)
                                   ifStillListed(*it->second);
                           }
                           afterwards();
                       });
}

void JanusVideoRoomClient::RemoveTimedOutSubscriptions()
{
    std::lock_guard lock(participantsMutex_);
    // Works on a copy, as erasing from the map being walked would invalidate the loop's iterator.
    // The ID stays in pendingSubscriptions_, so an attach response that arrives late can still be
    // matched.
    auto remaining = pendingSubscriptionTimes_;
    const auto now = std::chrono::steady_clock::now();
    for (const auto& [id, time] : pendingSubscriptionTimes_) {
        if (now - time >= kSubscriptionTimeout) {
            LOG(Logger::Warning, kCategory, "Subscription timed out: %s", id.c_str());
            remaining.erase(id);
        }
    }
    pendingSubscriptionTimes_ = std::move(remaining);
}

// Complete means that there is nothing left to wait for, not that every subscription succeeded:
// failed and timed-out ones count as done. A publisher requested 10 s ago without an answer gives
// false, one requested 16 s ago does not. A room without publishers is complete.
bool JanusVideoRoomClient::SubscriptionsComplete()
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(participantsMutex_);
    for (const auto& [id, participant] : remoteParticipants_) {
        if (!participant->isPublisher)
            continue;
        if (!participant->subscriptionRequested)
            return false;
        if (!participant->subscribed && !participant->subscriptionFailed &&
            now - participant->subscriptionTime < kSubscriptionTimeout)
            return false;
    }
    return true;
}

// An ID that is not pending is no error. Pass null for allComplete if the answer is not needed;
// otherwise it is worked out under the same lock, so it reflects exactly this removal.
void JanusVideoRoomClient::RemovePendingSubscription(const std::string& participantId, bool* allComplete)
{
    std::lock_guard lock(participantsMutex_);
    pendingSubscriptions_.erase(participantId);
    pendingSubscriptionTimes_.erase(participantId);
    if (allComplete)
        *allComplete = SubscriptionsComplete();
}

// A publisher without a finished subscription is in neither of the first two counts, so they need
// not add up to the total: one subscribed, one attendee and one still waiting are logged as 1 and
// 1 of 3.
void JanusVideoRoomClient::LogSubscriptionCountIfChanged()
{
    std::lock_guard lock(participantsMutex_);
    size_t subscribed = 0;
    size_t attendees = 0;
    for (const auto& [id, participant] : remoteParticipants_) {
        subscribed += participant->subscribed ? 1 : 0;
        attendees += participant->isPublisher ? 0 : 1;
    }
    const size_t total = remoteParticipants_.size();
    if (subscribed == loggedSubscribedCount_ && attendees == loggedAttendeeCount_ && total == loggedParticipantCount_)
        return;
    LOG(Logger::Debug, kCategory, "Subscribed to %zu publisher(s), %zu attendee(s) of %zu participant(s)", subscribed,
        attendees, total);
    loggedSubscribedCount_ = subscribed;
    loggedAttendeeCount_ = attendees;
    loggedParticipantCount_ = total;
}

// Second step of a subscription: gives the new handle to a waiting participant and asks to join
// the room as its subscriber. The SDP offer that follows is handled by
// HandleSubscriptionSDPResponse.
bool JanusVideoRoomClient::HandleSubscriptionPluginAttachResponse(const json& message)
{
    if (!IsString(message, "janus", "success") || !Member(message, "data").is_object() ||
        !Member(message.at("data"), "id").is_number()) {
        LOG(Logger::Warning, kCategory, "%s: unexpected message content", "HandleSubscriptionPluginAttachResponse");
        return false;
    }
    const uint64_t handle = U64(message.at("data").at("id"));
    LOG(Logger::Debug, kCategory, "Attached to plugin for subscription, handle ID %llu",
        static_cast<unsigned long long>(handle));
    std::string participantId;
    uint64_t numericId = 0;
    {
        std::lock_guard lock(participantsMutex_);
        for (const auto& id : pendingSubscriptions_) {
            auto it = remoteParticipants_.find(id);
            // Any waiting participant will do, because a handle is tied to a publisher only by the
            // join sent below. Those who have left meanwhile or already have a handle are passed
            // over.
            if (it == remoteParticipants_.end() || it->second->subscriptionHandleId != 0)
                continue;
            // Stored before the join is sent, since the offer that answers it is matched to the
            // participant by this handle.
            it->second->subscriptionHandleId = handle;
            participantId = id;
            numericId = it->second->numericId;
            break;
        }
    }
    if (participantId.empty())
        return false;
    LOG(Logger::Debug, kCategory, "Joining room for subscription: %s", participantId.c_str());
    json body{{"request", "join"}, {"ptype", "subscriber"}, {"private_id", privateId_}};
    // The kinds of server name the publisher differently. For participant 42, kinds 2 and 3 get
    // the number 42 inside a "streams" list, and kind 0 gets the text "42" as "feed"; the room is
    // likewise taken from roomNumber_ or roomId_. Other kinds get neither room nor feed.
    if (serverKind_ == 2 || serverKind_ == 3) {
        if (auto connection = owner_.lock(); connection && !connection->GetGenericParameters().pin.empty())
            body["pin"] = connection->GetGenericParameters().pin;
        body["room"] = roomNumber_;
        body["streams"] = json::array({json{{"feed", numericId}}});
    } else if (serverKind_ == 0) {
        body["room"] = roomId_;
        body["feed"] = participantId;
    }
    Message join = ComposePluginMessage(handle, std::move(body));
    // Set on the message itself, because the body has already been moved into it.
    if (serverKind_ == 0 && connectionKind_ == 1)
        join.json["halvoren_params"] = json{{"id_override", primaryStreamId_}};
    if (!Send(join, SubscriptionSDP))
        ReportConnectionFailure();
    return true;
}

// Third step: passes the server's offer to the connection, whose answer goes back through
// SendSDPAnswerMessage. An offer restarted by SendIncomingStreamConfigureMessage is expected under
// the same response kind.
bool JanusVideoRoomClient::HandleSubscriptionSDPResponse(const json& message)
{
    const json& jsep = Member(message, "jsep");
    const json& sender = Member(message, "sender");
    if (!IsString(message, "janus", "event") || !sender.is_number() || !Member(jsep, "sdp").is_string() ||
        !IsString(jsep, "type", "offer")) {
        LOG(Logger::Warning, kCategory, "%s: unexpected message content", "HandleSubscriptionSDPResponse");
        return false;
    }
    const std::string sdp = jsep.at("sdp").get<std::string>();
    const uint64_t handle = U64(sender);
    LOG(Logger::Debug, kCategory, "Received SDP offer for handle ID %llu", static_cast<unsigned long long>(handle));
    // The sender is the only link to a participant. After WaitForFeed or ResubscribeAfterFailure
    // has cleared the handle, an offer still on its way finds nobody and is dropped.
    const std::string participantId = GetRemoteParticipantIDForHandleID(handle);
    if (participantId.empty()) {
        LOG(Logger::Warning, kCategory, "No remote participant ID found for handle ID %llu",
            static_cast<unsigned long long>(handle));
        return false;
    }
    const std::string streamId = GetIncomingStreamIDForHandleID(handle);
    if (streamId.empty())
        LOG(Logger::Error, kCategory, "No stream ID found for handle ID %llu, participant ID %s",
            static_cast<unsigned long long>(handle), participantId.c_str());
    if (auto connection = owner_.lock())
        connection->SDPOfferReceived(sdp, streamId, participantId);
    else
        LOG(Logger::Error, kCategory, "Failed to handle SDP offer");
    return true;
}

// Last step of the negotiation: the answer travels in "jsep" next to the "start" request, which
// lets the media flow.
void JanusVideoRoomClient::SendSDPAnswerMessage(const std::string& sdp, const std::string& streamId)
{
    const uint64_t handle = GetHandleIDForIncomingStreamID(streamId);
    // Zero means an unknown stream or one without an attached handle, as during the wait for a new
    // subscription. The answer is then dropped, since it belongs to no present handle.
    if (handle == 0) {
        LOG(Logger::Warning, kCategory, "No handle ID found for incoming stream ID: %s", streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Sending SDP answer for stream ID: %s", streamId.c_str());
    Message message = ComposePluginMessage(handle, json{{"request", "start"}});
    message.json["jsep"] = json{{"type", "answer"}, {"sdp", sdp}};
    if (!Send(message, NoHandler))
        ReportConnectionFailure();
}

void JanusVideoRoomClient::SendIncomingStreamConfigureMessage(const std::string& streamId,
                                                              const StreamComponentConfiguration& configuration,
                                                              bool restart)
{
    const uint64_t handle = GetHandleIDForIncomingStreamID(streamId);
    if (handle == 0) {
        LOG(Logger::Warning, kCategory, "No handle ID found for incoming stream ID: %s", streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Sending configure message for incoming stream ID: %s", streamId.c_str());
    const Message message =
        ComposeStreamConfigureMessage(handle, GetComponentsForIncomingStreamID(streamId), configuration, restart);
    // A restart makes the server send a new offer, so the reply is awaited as an SDP response; a
    // plain change of settings expects just the configure response.
    if (!Send(message, restart ? SubscriptionSDP : StreamConfigure))
        ReportConnectionFailure();
}

uint64_t JanusVideoRoomClient::GetHandleIDForIncomingStreamID(const std::string& streamId)
{
    std::lock_guard lock(participantsMutex_);
    for (const auto& [id, participant] : remoteParticipants_)
        if (participant->streamId == streamId)
            return participant->subscriptionHandleId;
    return 0;
}

// Returns a copy, which the caller can use after the lock is released even if the participant is
// updated or removed meanwhile. An unknown stream gives an empty list.
std::vector<JanusVideoRoomClient::StreamComponent>
JanusVideoRoomClient::GetComponentsForIncomingStreamID(const std::string& streamId)
{
    std::lock_guard lock(participantsMutex_);
    for (const auto& [id, participant] : remoteParticipants_)
        if (participant->streamId == streamId)
            return participant->streams;
    return {};
}

} // namespace Halvoren
