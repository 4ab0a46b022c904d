import QtQuick
import QtQuick.Layouts
import gui

// This version's release notes, fetched from the update file server whenever the address is set.
ColumnLayout {
    id: root
    objectName: "releaseNotes"

    property string releaseNotesUrl
    // The last fetch has ended, with notes or without.
    property bool fetched: false
    spacing: 9

    onReleaseNotesUrlChanged: fetch()

    function fetch() {
        if (!releaseNotesUrl)
            return
        fetched = false
        const request = new XMLHttpRequest()
        request.onreadystatechange = function() {
            if (request.readyState !== XMLHttpRequest.DONE)
                return
            root.fetched = true
            if (request.status !== 200) {
                console.warn("Release notes not found: " + request.status)
                return
            }
            let notes
            try {
                notes = JSON.parse(request.responseText)
            } catch (error) {
                console.warn("Release notes are not JSON: " + error)
                return
            }
            features.list.model = root.entries(notes, "features")
            bugfixes.list.model = root.entries(notes, "bugfixes")
        }
        request.open("GET", releaseNotesUrl)
        request.send()
    }

    // Only a list of texts is shown; anything else under the key leaves the list empty.
    function entries(notes, key) {
        const value = notes !== null && typeof notes === "object" ? notes[key] : undefined
        if (!Array.isArray(value)) {
            if (value !== undefined && value !== null)
                console.warn("Release notes: \"" + key + "\" is not a list")
            return []
        }
        return value.filter(entry => typeof entry === "string")
    }

    // An entry is text, never markup (the file lies on a cloud file host): it is shown
    // escaped, and only its https addresses become links.
    function entryHtml(entry) {
        const escaped = entry.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
        // A sentence's closing mark after an address is not part of it.
        return escaped.replace(/https:\/\/(?:(?!&quot;|&lt;|&gt;)\S)+?(?=[.,;:!?)]*(?:\s|&quot;|&lt;|&gt;|$))/g,
                               address => "<a href=\"" + address + "\">" + address + "</a>")
    }

    function openLink(link) {
        if (String(link).startsWith("https://"))
            Qt.openUrlExternally(link)
        else
            console.warn("Release notes: only https links are opened")
    }

    component Section: ColumnLayout {
        id: section
        property alias heading: title.text
        property alias list: entriesView
        property alias listName: entriesView.objectName
        spacing: 9
        Layout.fillWidth: true
        Layout.fillHeight: true
        Text {
            id: title
            Layout.preferredWidth: 180
            font: Fonts.overline_medium
            color: Colors.text_6
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Colors.transparent
            border.width: 1
            border.color: Colors.background_light_10
            radius: 3
            clip: true
            ListView {
                id: entriesView
                anchors.fill: parent
                anchors.margins: 10
                anchors.rightMargin: 5
                spacing: 14
                boundsBehavior: Flickable.StopAtBounds
                delegate: Text {
                    required property string modelData
                    width: ListView.view.width
                    text: "<ul><li>" + root.entryHtml(modelData) + "</li></ul>"
                    textFormat: Text.RichText
                    font: Fonts.text_medium_2
                    color: Colors.text_1
                    wrapMode: Text.WordWrap
                    lineHeight: 1.25
                    leftPadding: -25
                    rightPadding: 14
                    onLinkActivated: link => root.openLink(link)
                }
            }
        }
    }

    // A file missing, unreadable or holding no entries leaves both lists empty: said in words.
    Text {
        objectName: "releaseNotesNotice"
        Layout.fillWidth: true
        visible: root.fetched && features.list.count === 0 && bugfixes.list.count === 0
        text: "No release notes are available for this version."
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font: Fonts.text_medium_2
        color: Colors.text_6
    }
    Section {
        id: features
        heading: "What's new"
        listName: "featureList"
    }
    Section {
        id: bugfixes
        heading: "Bug Fixes"
        listName: "bugfixList"
    }
}
