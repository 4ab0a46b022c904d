-- The service's own media server as the tests see it: Debian's stock Lua video room, plus the
-- requests and events the client relies on from its own servers. Test infrastructure only.
--
-- Extra requests (answered at once with {"videoroom": "success"}):
--   recording_start {room}             -> event "recording_started" with "recording_id" and
--                                          "recordingStartTime" to everyone in the room
--   recording_stop {room, recording_id} -> event "recording_stopped" with "recording_id"
--   kick {room, participant}           -> event "kick" naming the participant, to everyone
--   mute {room[, participant]}         -> event "mute" naming the participant, to everyone; without
--                                          one, a "mute" naming each other participant, to each
--   start_native_desktop_stream / end_native_desktop_stream {streamId, ...}
--                                       -> event "native_stream_started"/"native_stream_ended"
--                                          echoing the request, to the sender, so tests see it
--   test_reallocate {room}              -> event "room_reallocated" to everyone in the room
--   test_announce {room, event}         -> pushes the given event table to everyone in the room
--   test_phantoms {room, publishers}    -> publishers that have no session: announced to everyone
--                                          in the room and listed by "listparticipants" from then
--                                          on; a subscriber join to one whose ID starts with
--                                          "silent" is acknowledged and never answered
--   test_silent_publish {silent}       -> from then on, while silent is true, a "publish" is
--                                          acknowledged and never answered

-- And "listparticipants" answers the stock list plus, as "attendees", who joined without publishing.

dofile("/usr/share/janus/lua/videoroom.lua")

local stockHandleMessage = handleMessage
local recordingCount = 0
local phantoms = {}
local silentPublish = false

local function notifyRoom(roomId, event)
	local room = rooms[roomId]
	if room == nil then
		return false
	end
	local eventjson = json.encode(event)
	for index, partId in pairs(room.participants) do
		local p = sessions[partId]
		if p ~= nil then
			pushEvent(p.id, nil, eventjson, nil)
		end
	end
	return true
end

local function success()
	return 0, json.encode({ videoroom = "success" })
end

function handleMessage(id, tr, msg, jsep)
	if msg == nil then
		return stockHandleMessage(id, tr, msg, jsep)
	end
	local msgT = json.decode(msg)
	local request = msgT["request"]
	local roomId = msgT["room"]
	if request == "recording_start" then
		recordingCount = recordingCount + 1
		notifyRoom(roomId, { videoroom = "event", event = "recording_started",
			recording_id = "recording-" .. recordingCount, recordingStartTime = 1700000000000 + recordingCount })
		return success()
	elseif request == "recording_stop" then
		notifyRoom(roomId, { videoroom = "event", event = "recording_stopped", recording_id = msgT["recording_id"] })
		return success()
	elseif request == "kick" then
		notifyRoom(roomId, { videoroom = "event", event = "kick", participant = msgT["participant"] })
		return success()
	elseif request == "mute" then
		if msgT["participant"] ~= nil then
			notifyRoom(roomId, { videoroom = "event", event = "mute", participant = msgT["participant"] })
		else
			-- Everybody but the one who asked, each told by name.
			local room = rooms[roomId]
			if room ~= nil then
				for userId, partId in pairs(room.participants) do
					local p = sessions[partId]
					if p ~= nil and partId ~= id then
						pushEvent(p.id, nil, json.encode({ videoroom = "event", event = "mute", participant = userId }), nil)
					end
				end
			end
		end
		return success()
	elseif request == "start_native_desktop_stream" or request == "end_native_desktop_stream" then
		local echo = { videoroom = "event", request = request }
		for key, value in pairs(msgT) do
			echo["echo_" .. key] = value
		end
		echo.event = request == "start_native_desktop_stream" and "native_stream_started" or "native_stream_ended"
		pushEvent(id, nil, json.encode(echo), nil)
		return success()
	elseif request == "test_reallocate" then
		notifyRoom(roomId, { videoroom = "event", event = "room_reallocated", room = roomId })
		return success()
	elseif request == "test_announce" then
		notifyRoom(roomId, msgT["event"])
		return success()
	elseif request == "test_phantoms" then
		phantoms[roomId] = msgT["publishers"]
		notifyRoom(roomId, { videoroom = "event", publishers = msgT["publishers"] })
		return success()
	elseif request == "test_silent_publish" then
		silentPublish = msgT["silent"] == true
		return success()
	elseif request == "publish" and silentPublish then
		return 1, nil
	elseif request == "join" and msgT["ptype"] == "subscriber" and type(msgT["feed"]) == "string"
			and msgT["feed"]:sub(1, 6) == "silent" then
		return 1, nil
	elseif request == "listparticipants" then
		local result, responsejson = stockHandleMessage(id, tr, msg, jsep)
		local response = json.decode(responsejson)
		local room = rooms[roomId]
		if response.participants ~= nil and room ~= nil then
			for _, phantom in ipairs(phantoms[roomId] or {}) do
				response.participants[#response.participants + 1] = phantom
			end
			-- As the service's own server lists them: who joined without publishing, as attendees.
			response.attendees = {}
			for _, partId in pairs(room.participants) do
				local p = sessions[partId]
				if p ~= nil and p.id ~= id and not (p.sdp ~= nil and p.started == true) then
					response.attendees[#response.attendees + 1] = { id = p.userId, display = p.display }
				end
			end
			responsejson = json.encode(response)
			-- lua-json writes an empty array as an empty object.
			responsejson = string.gsub(responsejson, "\"participants\":{}", "\"participants\":[]")
			responsejson = string.gsub(responsejson, "\"attendees\":{}", "\"attendees\":[]")
		end
		return result, responsejson
	end
	return stockHandleMessage(id, tr, msg, jsep)
end
