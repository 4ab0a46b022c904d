/*
 * Keeps the remote participants in step with what the room reports and subscribes to the
 * publishers among them. Lists, announcements and departures end in AddOrUpdateParticipant or
 * RemoveParticipant; a subscription pass then attaches a handle for publishers not yet asked for,
 * and the answer leads to a subscriber join, an SDP offer and our SDP answer. A subscription that
 * comes up, fails or times out frees its slot for the next pass, and the join sequence is told
 * once none is outstanding. participantsMutex_ guards the shared containers and is locked again by
 * functions called under it, so it has to be recursive.
 */
#include "room/JanusParticipants.h"

#include <algorithm>
#include <utility>

#include <QTimer>

#include "log/Logger.h"
#include "room/JanusJoinSequence.h"
#include "room/JanusJson.h"
#include "room/JanusPublishing.h"
#include "room/VideoRoomConnection.h"
#include "room/input/RemoteInputHandler.h"

namespace Halvoren {

using namespace JanusJson;

namespace {
const char* kCategory = "Signaling";
// Counts from the plug-in attach request to the subscription being up. An older subscription stops
// holding up the join and stops taking a slot.
constexpr auto kSubscriptionTimeout = std::chrono::nanoseconds(15'000'000'000);
// With 8 publishers in the room, five attach at once and the other three wait for a slot, which
// frees when a subscription comes up, fails or times out.
constexpr size_t kMaxPendingSubscriptions = 5;
// Publishers who (re)join together are listed to each other before Janus has their media: asked
// again after 0.5, 1, 2, 4, 8 and 8 s, and after that only when they announce their media.
constexpr auto kFeedRetryFirstDelay = std::chrono::milliseconds(500);
constexpr auto kFeedRetryLongestDelay = std::chrono::milliseconds(8000);
constexpr int kFeedRetryAttempts = 6;

// The wait before the nth try of a back-off (from 1): doubling from the first delay up to the longest.
std::chrono::milliseconds BackOffDelay(int nth)
{
    // The exponent is clamped to 0..5 so that a long run of failures cannot overflow the shift. An
    // nth of 1 gives 500 ms, 3 gives 2000 and 5 gives 8000; 6 would give 16000 and is cut to 8000.
    return std::min<std::chrono::milliseconds>(kFeedRetryFirstDelay * (1 << std::clamp(nth - 1, 0, 5)),
                                               kFeedRetryLongestDelay);
}
} // namespace

JanusParticipants::JanusParticipants(JanusVideoRoomClient& client) : client_(client) {}

// True means a newly listed participant, which callers take as the cue to log a joining and, for
// publishers, to subscribe. An ignored, clashing, unchanged or merely updated one gives false.
bool JanusParticipants::AddOrUpdateParticipant(const Participant& participant)
{
    // Presence is raised here but not lowered: the agent is ignored below and never enters
    // remoteParticipants_, so its departure has to be noticed by
    // HandleParticipantListRefreshResponse, which looks for it in the full list.
    if (!recordingAgentPresent_ && StreamIdentifier(participant.streamId, true).type == StreamType::RecordingAgent) {
        recordingAgentPresent_ = true;
        if (auto connection = client_.owner_.lock())
            connection->RecordingAgentPresenceChanged(true);
    }
    const std::string& ownPublisherId = client_.join_->OwnPublisherID();
    if (ShouldIgnoreIncomingStream(participant.streamId) || (!ownPublisherId.empty() && participant.id == ownPublisherId)) {
        LOG(Logger::Debug, kCategory, "Ignoring incoming stream: %s (%s)", participant.id.c_str(),
            participant.streamId.c_str());
        return false;
    }
    bool added = false;
    {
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
                entry->appearance = earlier->second;
                earlierAppearances_.erase(earlier);
            }
            remoteParticipants_.emplace(participant.id, std::move(entry));
            added = true;
        } else {
            LOG(Logger::Debug, kCategory, "Updating remote participant: %s (%s)", participant.id.c_str(),
                participant.streamId.c_str());
            Participant& stored = *it->second;
            // An unchanged entry ends here, so a periodic refresh of a quiet room does not notify
            // the owner.
            if (stored == participant)
                return false;
            // The assignment goes through the Participant base, so it replaces what was announced
            // and leaves the subscription state of the RemoteParticipant alone; an update does not
            // cost a running subscription.
            stored = participant;
        }
    }
    if (client_.subscriptionsEnabled_)
        if (auto connection = client_.owner_.lock())
            connection->AddIncomingStream(participant.streamId);
    NotifyParticipantListChange();
    return added;
}

void JanusParticipants::RemoveParticipant(const std::string& participantId)
{
    // Looked up before the entry is erased; afterwards the ID would no longer lead to a stream,
    // and the owner would not be told to remove it.
    const std::string streamId = GetIncomingStreamIDForParticipantID(participantId);
    uint64_t appearance = 0;
    {
        std::lock_guard lock(participantsMutex_);
        // Completeness is not asked for here. HandleParticipantDeparture and the list refresh both
        // finish with a subscription pass, which settles the join if this was the last
        // subscription outstanding.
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
        if (auto connection = client_.owner_.lock())
            connection->RemoveStream(streamId);
    NotifyParticipantListChange();
}

void JanusParticipants::RemoveStreamsNotListedAgain(const std::set<std::string>& listedStreamIds)
{
    // Their peer connections went with the old connection; what the room still shows of them goes
    // the way of any participant's who leaves.
    bool removed = false;
    // Taking the map out leaves it empty, so the first list after a reconnect decides about each
    // earlier stream once. Later calls find nothing to do until KeepAsEarlier fills it again.
    for (const auto& [participantId, streamId] : std::exchange(earlierStreams_, {})) {
        if (listedStreamIds.count(streamId))
            continue;
        LOG(Logger::Debug, kCategory, "Participant left room while disconnected: %s (%s)", participantId.c_str(),
            streamId.c_str());
        uint64_t appearance = 0;
        {
            std::lock_guard lock(participantsMutex_);
            // A participant present again under this ID may have a subscription pending on the new
            // connection, which must stay; the entry is dropped for an absent one.
            if (!remoteParticipants_.count(participantId))
                RemovePendingSubscription(participantId, nullptr);
            // An appearance still kept here was not taken over by AddOrUpdateParticipant. Erasing
            // it means that the ID, if seen later, does not inherit it.
            if (const auto earlier = earlierAppearances_.find(participantId); earlier != earlierAppearances_.end()) {
                appearance = earlier->second;
                earlierAppearances_.erase(earlier);
            }
        }
        RemoteInputHandler::Instance()->ForgetParticipant(participantId, appearance);
        if (!streamId.empty())
            if (auto connection = client_.owner_.lock())
                connection->RemoveStream(streamId);
        removed = true;
    }
    if (removed)
        NotifyParticipantListChange();
}

// Hands over the complete list of stream IDs, not a difference. A participant without a stream ID
// is logged and left out, so the list can be shorter than remoteParticipants_.
void JanusParticipants::NotifyParticipantListChange()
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
    if (auto connection = client_.owner_.lock())
        connection->OnParticipantListUpdated(streamIds);
}

// Takes a partial announcement: it adds and updates but removes nobody, since absence from data
// proves nothing here. Departures come through HandleParticipantDeparture or a full refresh.
void JanusParticipants::UpdateParticipants(const json& data)
{
    std::set<std::string> seen;
    if (Member(data, "publishers").is_array()) {
        bool anyAdded = false;
        // The IDs are collected first and retried after the loop, because RetrySubscription starts
        // a subscription pass, which should see all publishers of this announcement rather than
        // the first few.
        std::vector<std::string> announcedFeeds;
        for (const json& element : data.at("publishers")) {
            Participant participant(element, true);
            seen.insert(participant.id);
            if (AddOrUpdateParticipant(participant)) {
                anyAdded = true;
                LOG(Logger::Debug, kCategory, "Participant joined room: %s (%s)", participant.id.c_str(),
                    participant.streamId.c_str());
            }
            std::lock_guard lock(participantsMutex_);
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

// Brings the list in line with a full listing, in an order that matters: departures first, then
// additions. If participant 5 with stream S left and came back as 9 with the same S, adding 9
// first would find S taken by 5 and ignore it.
bool JanusParticipants::HandleParticipantListRefreshResponse(const json& message)
{
    const json& data = Member(Member(message, "plugindata"), "data");
    if (!IsString(message, "janus", "success") || !Member(data, "participants").is_array())
        return (LOG(Logger::Warning, kCategory, "%s: unexpected message content", "HandleParticipantListRefreshResponse"),
                false);
    LOG(Logger::Debug, kCategory, "Received participant list (refresh)");
    std::map<std::string, Participant> fresh;
    for (const json& element : data.at("participants")) {
        Participant participant(element, true);
        // Our own streams are filtered out so that they are not treated as remote participants.
        // Publishers are entered before attendees, so somebody in both arrays stays a publisher.
        if (!client_.publishing_->IsOutgoingStream(participant.streamId))
            fresh[participant.id] = participant;
    }
    if (Member(data, "attendees").is_array()) {
        for (const json& element : data.at("attendees")) {
            Participant participant(element, false);
            if (!fresh.count(participant.id) && !client_.publishing_->IsOutgoingStream(participant.streamId))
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
    // Compared with the last known state, so the owner hears of changes in both directions and not
    // of each refresh.
    if (agentPresent != recordingAgentPresent_) {
        recordingAgentPresent_ = agentPresent;
        if (auto connection = client_.owner_.lock())
            connection->RecordingAgentPresenceChanged(agentPresent);
    }
    std::set<std::string> listedStreamIds;
    for (const auto& [id, participant] : fresh)
        listedStreamIds.insert(participant.streamId);
    RemoveStreamsNotListedAgain(listedStreamIds);
    // RemoveParticipant erases from remoteParticipants_, so the IDs are gathered first; erasing
    // inside the loop would invalidate its iterator.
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
    for (const auto& id : departed)
        RemoveParticipant(id);
    for (const auto& [id, participant] : fresh)
        if (AddOrUpdateParticipant(participant))
            LOG(Logger::Debug, kCategory, "Participant joined room: %s (%s)", id.c_str(), participant.streamId.c_str());
    // Runs even if nothing changed, as the pass also clears timed-out subscriptions and lets the
    // join go on.
    SubscribeToIncomingStreamsIfNeeded();
    return true;
}

// The key names the member that holds the departing ID, and logLine must contain one %s for it.
// The ID may be a string or a non-negative number, so 42 and "42" both lead to participant "42";
// other values, and messages without the key, are ignored.
void JanusParticipants::HandleParticipantDeparture(const json& data, const char* key, const char* logLine)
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
    SubscribeToIncomingStreamsIfNeeded();
}

void JanusParticipants::HandlePublisherLeftRoom(const json& data)
{
    HandleParticipantDeparture(data, "leaving", "Publisher left room: %s");
}

void JanusParticipants::HandlePublisherStoppedPublishing(const json& data)
{
    HandleParticipantDeparture(data, "unpublished", "Publisher stopped publishing: %s");
}

// Pass a handle the server gave us, not 0: 0 stands for a participant without a subscription
// handle and would match the first such entry.
std::string JanusParticipants::GetRemoteParticipantIDForHandleID(uint64_t handleId)
{
    std::lock_guard lock(participantsMutex_);
    for (const auto& [id, participant] : remoteParticipants_)
        if (participant->subscriptionHandleId == handleId)
            return participant->id;
    return {};
}

std::string JanusParticipants::GetIncomingStreamIDForParticipantID(const std::string& participantId)
{
    std::lock_guard lock(participantsMutex_);
    const auto it = remoteParticipants_.find(participantId);
    return it == remoteParticipants_.end() ? std::string() : it->second->streamId;
}

std::string JanusParticipants::GetIncomingStreamIDForHandleID(uint64_t handleId)
{
    std::lock_guard lock(participantsMutex_);
    for (const auto& [id, participant] : remoteParticipants_)
        if (participant->subscriptionHandleId == handleId)
            return participant->streamId;
    return {};
}

// Our own streams are answered from the publishing side, as remoteParticipants_ is not meant to
// hold them; a stream that nobody lists gives false.
bool JanusParticipants::IsPublisherStream(const std::string& streamId)
{
    if (client_.publishing_->WasOutgoingStream(streamId))
        return true;
    std::lock_guard lock(participantsMutex_);
    for (const auto& [id, participant] : remoteParticipants_)
        if (participant->streamId == streamId)
            return participant->isPublisher;
    return false;
}

std::string JanusParticipants::GetIncomingStreamDisplayName(const std::string& streamId)
{
    std::lock_guard lock(participantsMutex_);
    for (const auto& [id, participant] : remoteParticipants_)
        if (participant->streamId == streamId)
            return participant->display;
    return {};
}

uint64_t JanusParticipants::GetParticipantAppearance(const std::string& participantId)
{
    std::lock_guard lock(participantsMutex_);
    const auto found = remoteParticipants_.find(participantId);
    return found == remoteParticipants_.end() ? 0 : found->second->appearance;
}

// Streams that must not become remote participants: our own, which the room can list along with
// the others, and the dummy and recording-agent types.
bool JanusParticipants::ShouldIgnoreIncomingStream(const std::string& streamId)
{
    if (client_.publishing_->IsOutgoingStream(streamId))
        return true;
    const StreamType type = StreamIdentifier(streamId, true).type;
    return type == StreamType::Dummy || type == StreamType::RecordingAgent;
}

// One pass: drop timed-out slots, settle the join if nothing is left to wait for, otherwise attach
// for publishers not yet asked for until five are pending. Repeated calls do not subscribe twice,
// because subscriptionRequested is set on the first.
bool JanusParticipants::SubscribeToIncomingStreamsIfNeeded()
{
    if (!client_.subscriptionsEnabled_) {
        LOG(Logger::Debug, kCategory, "Skipping stream subscriptions as disabled");
        return true;
    }
    // Held through the whole pass, including OnSubscriptionsSettled, which can ask
    // SubscriptionsComplete again on this thread; a non-recursive mutex would deadlock there.
    std::lock_guard lock(participantsMutex_);
    RemoveTimedOutSubscriptions();
    if (SubscriptionsComplete()) {
        LOG(Logger::Debug, kCategory, "All subscriptions complete");
        client_.join_->OnSubscriptionsSettled();
        return true;
    }
    LOG(Logger::Debug, kCategory, "Subscribing to any new incoming streams");
    for (auto& [id, participant] : remoteParticipants_) {
        if (!participant->isPublisher || participant->subscriptionRequested)
            continue;
        if (pendingSubscriptionTimes_.size() >= kMaxPendingSubscriptions)
            break;
        LOG(Logger::Debug, kCategory, "Subscribing to incoming stream: %s (%s)", id.c_str(),
            participant->streamId.c_str());
        // The two containers serve different ends: pendingSubscriptions_ matches attach answers to
        // participants, pendingSubscriptionTimes_ counts against the limit of five.
        pendingSubscriptions_.insert(id);
        const auto now = std::chrono::steady_clock::now();
        participant->subscriptionRequested = true;
        participant->subscriptionTime = now;
        participant->subscriptionHandleId = 0;
        LOG(Logger::Debug, kCategory, "Attaching to Janus plugin for incoming stream: %s", id.c_str());
        if (client_.Send(client_.ComposePluginAttachMessage(client_.primaryStreamId_), Client::SubscriptionPluginAttach))
            pendingSubscriptionTimes_.emplace(id, now);
        // Nothing else may happen in the room while the join waits for this subscription: a pass
        // of its own, just after it would time out, lets the join go on. A later socket connection
        // runs a join sequence of its own, which such a pass must not cut into.
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kSubscriptionTimeout) +
                               std::chrono::milliseconds(100),
                           Qt::PreciseTimer, &client_, [this, connectionCount = client_.webSocketConnections_] {
                               if (client_.webSocketConnections_ == connectionCount)
                                   SubscribeToIncomingStreamsIfNeeded();
                           });
    }
    return true;
}

// For a publisher whose media the server does not have yet. The entry keeps subscriptionRequested,
// so passes started meanwhile leave it alone, and GiveUpSubscription marks it failed, so the join
// does not wait; RetrySubscription undoes both.
void JanusParticipants::WaitForFeed(const std::string& participantId, uint64_t handle)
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
        attempt = ++participant->feedAttempts;
    }
    // The handle joined nothing; Janus would keep it until the session ends.
    client_.Send(client_.ComposeMessage(json{{"janus", "detach"}, {"session_id", client_.sessionId_}, {"handle_id", handle}}),
                 Client::NoHandler);
    GiveUpSubscription(participantId);
    // Refusals 1 to 6 set a timer; the seventh, after 23.5 s of waiting in total, sets none.
    // awaitingFeed stays true, so UpdateParticipants can still revive the subscription.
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

// The attempt number ties a timer to the refusal that set it. If an announcement has already led
// to a retry that was refused too, feedAttempts is 2 and the timer for attempt 1 does nothing.
// Without a number, as for an announcement, any waiting subscription is retried.
void JanusParticipants::RetrySubscription(const std::string& participantId, std::optional<int> attempt)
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
        // Back to the state of a publisher not yet asked for, except for feedAttempts, which goes
        // on counting towards the longest delay and the last attempt.
        participant.awaitingFeed = false;
        participant.subscriptionRequested = false;
        participant.subscriptionFailed = false;
        participant.subscribed = false;
        participant.subscriptionHandleId = 0;
    }
    SubscribeToIncomingStreamsIfNeeded();
}

// Ends the broken subscription now and starts a new one after a back-off that grows with
// connectionFailures: 0.5 s after the first failure, 2 s after the third, 8 s from the fifth on,
// with no last attempt. OnSubscriptionUp sets the count back to 0.
void JanusParticipants::ResubscribeAfterFailure(const std::string& participantId, const char* reason)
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
        // Cleared under the lock, so that later messages for the old handle no longer find this
        // participant. The copy is needed for the detach below, and 0 means there is nothing to
        // detach.
        handle = std::exchange(participant->subscriptionHandleId, 0);
        failures = ++participant->connectionFailures;
    }
    // Whatever it was let do came over the subscription that ended.
    RemoteInputHandler::Instance()->ForgetParticipant(participantId);
    const auto delay = BackOffDelay(failures);
    LOG(Logger::Warning, kCategory, "Subscription to %s lost (%s): subscribing again in %lld ms", participantId.c_str(),
        reason, static_cast<long long>(delay.count()));
    if (handle)
        client_.Send(client_.ComposeMessage(json{{"janus", "detach"}, {"session_id", client_.sessionId_}, {"handle_id", handle}}),
                     Client::NoHandler);
    // Its peer connection goes now; the tile stays, waiting for the new subscription's media.
    if (auto connection = client_.owner_.lock(); connection && !participant->streamId.empty())
        connection->RenewIncomingStream(participant->streamId);
    // subscriptionRequested is still true, so the pass this can start does not pick the
    // participant again before the back-off is over.
    GiveUpSubscription(participantId);
    AfterBackOff(
        delay, participantId, participant,
        [](RemoteParticipant& due) {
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

// Runs ifStillListed under the mutex and afterwards without it, provided the socket connection is
// the same and the participant is still listed as the same object. Somebody who left and came back
// under the same ID has a new RemoteParticipant and is not touched. The weak pointer keeps the
// timer from holding on to a removed entry.
void JanusParticipants::AfterBackOff(std::chrono::milliseconds delay, const std::string& participantId,
                                        const std::shared_ptr<RemoteParticipant>& participant,
                                        std::function<void(RemoteParticipant&)> ifStillListed,
                                        std::function<void()> afterwards)
{
    QTimer::singleShot(delay, &client_,
                       [this, weak = std::weak_ptr<RemoteParticipant>(participant), participantId,
                        ifStillListed = std::move(ifStillListed), afterwards = std::move(afterwards),
                        connectionCount = client_.webSocketConnections_] {
                           if (client_.webSocketConnections_ != connectionCount)
                               return;
                           {
                               std::lock_guard lock(participantsMutex_);
                               const auto it = remoteParticipants_.find(participantId);
                               if (it == remoteParticipants_.end() || it->second != weak.lock())
                                   return;
                               if (ifStillListed)
                                   ifStillListed(*it->second);
                           }
                           afterwards();
                       });
}

// Frees slots and does not mark the subscription failed, since SubscriptionsComplete judges its
// age by subscriptionTime itself. The ID stays in pendingSubscriptions_, so a late attach answer
// still finds its participant.
void JanusParticipants::RemoveTimedOutSubscriptions()
{
    std::lock_guard lock(participantsMutex_);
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

// A publisher not yet asked for counts as outstanding, so with six publishers and five slots the
// answer is false until the sixth has been requested and settled. Settled means up, failed or
// older than 15 s. Attendees do not count, and a room without publishers is complete.
bool JanusParticipants::SubscriptionsComplete()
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

// Pass nullptr for allComplete when the answer is not wanted. Otherwise it reflects the
// participants' flags at this moment, so a caller giving up a subscription marks it failed first.
void JanusParticipants::RemovePendingSubscription(const std::string& participantId, bool* allComplete)
{
    std::lock_guard lock(participantsMutex_);
    pendingSubscriptions_.erase(participantId);
    pendingSubscriptionTimes_.erase(participantId);
    if (allComplete)
        *allComplete = SubscriptionsComplete();
}

// Compares with the last logged counts, so repeated calls in an unchanged room add no lines.
void JanusParticipants::LogSubscriptionCountIfChanged()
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

// The answer is matched by order, not by name: the attach requests are all alike, so the first
// pending participant without a handle takes the new one, and the join sent over it binds the two.
bool JanusParticipants::HandleSubscriptionPluginAttachResponse(const json& message)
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
            if (it == remoteParticipants_.end() || it->second->subscriptionHandleId != 0)
                continue;
            it->second->subscriptionHandleId = handle;
            participantId = id;
            numericId = it->second->numericId;
            break;
        }
    }
    // Reached when nobody is waiting for a handle any more, for instance because the participant
    // left before the answer came.
    if (participantId.empty())
        return false;
    LOG(Logger::Debug, kCategory, "Joining room for subscription: %s", participantId.c_str());
    json body{{"request", "join"}, {"ptype", "subscriber"}, {"private_id", client_.join_->PrivateID()}};
    // Kinds 2 and 3 ask by numeric feed in a list of streams, kind 0 by the participant's string
    // ID.
    if (client_.serverKind_ == 2 || client_.serverKind_ == 3) {
        if (auto connection = client_.owner_.lock(); connection && !connection->GetGenericParameters().pin.empty())
            body["pin"] = connection->GetGenericParameters().pin;
        body["room"] = client_.roomNumber_;
        body["streams"] = json::array({json{{"feed", numericId}}});
    } else if (client_.serverKind_ == 0) {
        body["room"] = client_.roomId_;
        body["feed"] = participantId;
    }
    Message join = client_.ComposePluginMessage(handle, std::move(body));
    if (client_.serverKind_ == 0 && client_.connectionKind_ == 1)
        join.json["halvoren_params"] = json{{"id_override", client_.primaryStreamId_}};
    if (!client_.Send(join, Client::SubscriptionSDP))
        client_.ReportConnectionFailure();
    return true;
}

// Takes the server's offer, both for a first subscription and after a restart asked for by
// SendIncomingStreamConfigureMessage. The sender handle leads to participant and stream; our
// answer goes back through SendSDPAnswerMessage.
bool JanusParticipants::HandleSubscriptionSDPResponse(const json& message)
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
    if (auto connection = client_.owner_.lock())
        connection->SDPOfferReceived(sdp, streamId, participantId);
    else
        LOG(Logger::Error, kCategory, "Failed to handle SDP offer");
    return true;
}

// The "start" request carries our SDP answer in jsep, beside the plug-in body. Handle 0 means that
// no stream has this ID or that its subscription has ended meanwhile, so there is nothing to
// answer.
void JanusParticipants::SendSDPAnswerMessage(const std::string& sdp, const std::string& streamId)
{
    const uint64_t handle = GetHandleIDForIncomingStreamID(streamId);
    if (handle == 0) {
        LOG(Logger::Warning, kCategory, "No handle ID found for incoming stream ID: %s", streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Sending SDP answer for stream ID: %s", streamId.c_str());
    Message message = client_.ComposePluginMessage(handle, json{{"request", "start"}});
    message.json["jsep"] = json{{"type", "answer"}, {"sdp", sdp}};
    if (!client_.Send(message, Client::NoHandler))
        client_.ReportConnectionFailure();
}

void JanusParticipants::SendIncomingStreamConfigureMessage(const std::string& streamId,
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
        client_.ComposeStreamConfigureMessage(handle, GetComponentsForIncomingStreamID(streamId), configuration, restart);
    // A restart is expected to bring a new offer, so its response goes to the SDP handler; a plain
    // change goes to the configure handler.
    if (!client_.Send(message, restart ? Client::SubscriptionSDP : Client::StreamConfigure))
        client_.ReportConnectionFailure();
}

uint64_t JanusParticipants::GetHandleIDForIncomingStreamID(const std::string& streamId)
{
    std::lock_guard lock(participantsMutex_);
    for (const auto& [id, participant] : remoteParticipants_)
        if (participant->streamId == streamId)
            return participant->subscriptionHandleId;
    return 0;
}

std::vector<JanusVideoRoomClient::StreamComponent>
JanusParticipants::GetComponentsForIncomingStreamID(const std::string& streamId)
{
    std::lock_guard lock(participantsMutex_);
    for (const auto& [id, participant] : remoteParticipants_)
        if (participant->streamId == streamId)
            return participant->streams;
    return {};
}

// Ends the wait for a subscription without removing the participant. The failed mark is set before
// allComplete is worked out; the other way round, this participant could still count as
// outstanding.
void JanusParticipants::GiveUpSubscription(const std::string& participantId)
{
    bool allComplete = false;
    {
        std::lock_guard lock(participantsMutex_);
        if (auto it = remoteParticipants_.find(participantId); it != remoteParticipants_.end())
            it->second->subscriptionFailed = true;
        RemovePendingSubscription(participantId, &allComplete);
    }
    ContinueAfterSubscription(allComplete);
}

// False is not final: the pass makes its own check after clearing timed-out subscriptions and can
// still settle the join.
void JanusParticipants::ContinueAfterSubscription(bool allComplete)
{
    if (allComplete) {
        LOG(Logger::Debug, kCategory, "All subscriptions complete");
        client_.join_->OnSubscriptionsSettled();
    } else {
        SubscribeToIncomingStreamsIfNeeded();
    }
}


// Turns the current participants into leftovers for the next list to judge: streams for
// RemoveStreamsNotListedAgain, appearances for AddOrUpdateParticipant. Entries of a still earlier
// connection remain until a list has been through them. Clearing the map also makes running
// back-off timers do nothing, as they look for the same object in it.
std::vector<std::string> JanusParticipants::KeepAsEarlier()
{
    std::vector<std::string> ended;
    std::lock_guard lock(participantsMutex_);
    for (const auto& [id, participant] : remoteParticipants_) {
        earlierStreams_.insert_or_assign(id, participant->streamId);
        earlierAppearances_.insert_or_assign(id, participant->appearance);
        ended.push_back(id);
    }
    remoteParticipants_.clear();
    return ended;
}

bool JanusParticipants::Empty()
{
    std::lock_guard lock(participantsMutex_);
    return remoteParticipants_.empty();
}

void JanusParticipants::OnSubscriptionUp(uint64_t handle)
{
    const std::string participantId = GetRemoteParticipantIDForHandleID(handle);
    // The handle may belong to somebody who left meanwhile; a pass is run all the same, so that
    // publishers still waiting get their turn.
    if (participantId.empty()) {
        LOG(Logger::Debug, kCategory, "No remote participant ID found for handle ID %llu",
            static_cast<unsigned long long>(handle));
        SubscribeToIncomingStreamsIfNeeded();
        return;
    }
    LOG(Logger::Debug, kCategory, "Correctly subscribed to publisher with handle ID %llu",
        static_cast<unsigned long long>(handle));
    bool allComplete = false;
    {
        std::lock_guard lock(participantsMutex_);
        RemovePendingSubscription(participantId, &allComplete);
        if (auto it = remoteParticipants_.find(participantId); it != remoteParticipants_.end()) {
            it->second->subscribed = true;
            // Both counters start over, so trouble later on begins with a 500 ms wait again.
            it->second->feedAttempts = 0;
            it->second->connectionFailures = 0;
        }
    }
    ContinueAfterSubscription(allComplete);
}

// Covers subscriptions that were asked for and have neither come up nor failed; one already up is
// left alone here. AddOrUpdateParticipant refuses a second holder of a stream ID, so at most one
// participant matches. The mutex is released before ResubscribeAfterFailure, which calls the
// owner.
void JanusParticipants::OnIncomingStreamConnectionFailed(const std::string& streamId)
{
    std::string participantId;
    {
        std::lock_guard lock(participantsMutex_);
        for (const auto& [id, participant] : remoteParticipants_)
            if (participant->streamId == streamId && participant->subscriptionRequested && !participant->subscribed &&
                !participant->subscriptionFailed)
                participantId = id;
    }
    if (participantId.empty())
        return;
    LOG(Logger::Warning, kCategory, "Subscription to %s failed; not waiting for it", streamId.c_str());
    ResubscribeAfterFailure(participantId, "its connection failed");
}

} // namespace Halvoren
