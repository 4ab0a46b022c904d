import QtQuick
import QtTest
import gui

// One chat message: the rich text built from the escaped message (links, line breaks, the edited
// mark, markup shown as typed), the recording badge's time, the date divider across local midnight,
// and the options control only on the user's own messages.
Item {
    id: root
    width: 400
    height: 600

    Component {
        id: messageComponent
        ChatMessage { width: 360 }
    }

    function entry(fields) {
        const base = {
            messageID: "m-1", messageContent: "hello", profileDisplayName: "Noor",
            date: "TUE, DEC 15, 2026 AT 3:04 PM", isEditAvailable: false, isEdited: false,
            isRecordingAvailable: false, recordingSessionTime: "0", recordingSessionId: ""
        }
        for (const key in fields)
            base[key] = fields[key]
        return base
    }

    TestCase {
        name: "ChatMessage"
        when: windowShown

        function make(fields, previous) {
            return createTemporaryObject(messageComponent, root,
                                         { chatModelItem: entry(fields), previousChatModelItem: previous || null })
        }

        function wrapped(html) {
            return "<style>a { color: white; text-decoration: none; } a:hover { color: #cccccc; text-decoration: underline; }</style>"
                   + "<div>" + html + "</div>"
        }

        function test_messageText_data() {
            return [
                { tag: "www gets https", content: "see www.example.com now",
                  html: "see <a href=\"https://www.example.com\">www.example.com</a> now" },
                { tag: "scheme in capitals keeps its address", content: "HTTPS://Example.com/a?b=1&c=2",
                  html: "<a href=\"HTTPS://Example.com/a?b=1&amp;c=2\">HTTPS://Example.com/a?b=1&amp;c=2</a>" },
                { tag: "country code: two parts only", content: "www.bbc.co.uk",
                  html: "<a href=\"https://www.bbc.co\">www.bbc.co</a>.uk" },
                { tag: "a full stop after a link belongs to it", content: "go to http://x.io.",
                  html: "go to <a href=\"http://x.io.\">http://x.io.</a>" },
                { tag: "glued to a letter", content: "xhttp://a.b and 2www.a.com", html: "xhttp://a.b and 2www.a.com" },
                { tag: "a link ends before markup", content: "http://a.com/<script>",
                  html: "<a href=\"http://a.com/\">http://a.com/</a>&lt;script&gt;" },
                { tag: "quotes end a link", content: "\"http://a.com\"",
                  html: "&quot;<a href=\"http://a.com\">http://a.com</a>&quot;" },
                { tag: "markup escaped", content: "<b>bold</b> & \"q\" 'a'",
                  html: "&lt;b&gt;bold&lt;/b&gt; &amp; &quot;q&quot; &#39;a&#39;" },
                { tag: "line breaks kept", content: "one\ntwo\nhttp://a.com\nthree",
                  html: "one<br/>two<br/><a href=\"http://a.com\">http://a.com</a><br/>three" },
                { tag: "edited mark", content: "ok", edited: true,
                  html: "ok <span style=\"font-size:9px; color:#999999\">(edited)</span>" },
            ]
        }

        function test_messageText(data) {
            const item = make({ messageContent: data.content, isEdited: !!data.edited })
            compare(item.messageHtml(data.content, !!data.edited), wrapped(data.html))
        }

        // What a person sees is the characters typed, whatever rich text would make of them.
        // An emoji in a message shows as the picture it is, in colour, not as an empty box in the text's
        // colour.
        function test_anEmojiShowsInColour() {
            const ground = createTemporaryQmlObject("import QtQuick; Rectangle { width: 400; height: 200; color: 'black' }", root)
            const message = createTemporaryObject(messageComponent, ground, { chatModelItem: entry({ messageContent: "\uD83D\uDE00" }) })
            verify(findChild(message, "contentText"))
            waitForRendering(ground)
            const image = grabImage(ground)
            let coloured = 0
            for (let x = 0; x < image.width; ++x) {
                for (let y = 0; y < image.height; ++y) {
                    const pixel = image.pixel(x, y)
                    // The face's yellow: strong red and green, little blue.
                    if (pixel.r > 0.7 && pixel.g > 0.5 && pixel.b < 0.35)
                        ++coloured
                }
            }
            verify(coloured > 20, coloured + " yellow pixels")
        }

        function test_markupShowsAsTyped() {
            const typed = "<b>bold</b> & \"q\" <a href='x'>y</a> &amp;"
            const item = make({ messageContent: typed })
            compare(item.contentText.getText(0, item.contentText.length), typed)
        }

        function test_recordingTime_data() {
            return [
                { tag: "offset taken off", seconds: "75", join: 15000, text: "01:00" },
                { tag: "hours shown", seconds: "3725", join: -1, text: "01:02:05" },
                { tag: "negative", seconds: "10", join: 20000, text: "00:00" },
                { tag: "not a number", seconds: "soon", join: 0, text: "00:00" },
                { tag: "a hundred hours", seconds: "360000", join: 0, text: "100:00:00" },
            ]
        }

        function test_recordingTime(data) {
            const item = make({ isRecordingAvailable: true, recordingSessionTime: data.seconds,
                                recordingSessionId: "s-1" })
            item.agentJoinTime = data.join
            compare(findChild(item, "recordingTimeText").text, data.text)
            compare(findChild(item, "recordingBadge").visible, Number(data.seconds) > 0)
        }

        function test_badgeShownOnlyForARecordedMomentAndClicks() {
            compare(findChild(make({ isRecordingAvailable: true, recordingSessionTime: "0" }), "recordingBadge").visible, false)
            compare(findChild(make({ isRecordingAvailable: false, recordingSessionTime: "40" }), "recordingBadge").visible, false)
            const item = make({ isRecordingAvailable: true, recordingSessionTime: "40", recordingSessionId: "s-1" })
            const spy = createTemporaryObject(signalSpyComponent, root, { target: item, signalName: "openRecording" })
            const badge = findChild(item, "recordingBadge")
            verify(badge.visible)
            mouseClick(badge)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0].messageID, "m-1")
        }

        function test_divider() {
            const first = make({})
            verify(first.showDivider)
            compare(findChild(first, "dividerText").text, "TUE, DEC 15, 2026")
            compare(findChild(first, "timeText").text, "3:04 PM")
            const sameDay = make({ date: "TUE, DEC 15, 2026 AT 11:59 PM" }, entry({}))
            verify(!sameDay.showDivider)
            const afterMidnight = make({ date: "WED, DEC 16, 2026 AT 12:00 AM" },
                                       entry({ date: "TUE, DEC 15, 2026 AT 11:59 PM" }))
            verify(afterMidnight.showDivider)
            compare(findChild(afterMidnight, "dividerText").text, "WED, DEC 16, 2026")
        }

        function test_optionsOnlyOnOwnMessagesUnderThePointer() {
            const other = make({ isEditAvailable: false })
            const otherButton = findChild(other, "optionsButton")
            mouseMove(other, other.width / 2, 10)
            compare(otherButton.opacity, 0)
            verify(!findChild(other, "optionsArea").enabled)

            const own = make({ isEditAvailable: true })
            own.y = 200
            const ownButton = findChild(own, "optionsButton")
            mouseMove(root, 5, 5)
            compare(ownButton.opacity, 0)
            mouseMove(own, own.width / 2, 10)
            tryCompare(ownButton, "opacity", 1)
            const spy = createTemporaryObject(signalSpyComponent, root, { target: own, signalName: "optionsClicked" })
            mouseClick(findChild(own, "optionsArea"))
            compare(spy.count, 1)
            compare(spy.signalArguments[0][1], own.optionsArea)
        }

        Component {
            id: signalSpyComponent
            SignalSpy {}
        }
    }
}
