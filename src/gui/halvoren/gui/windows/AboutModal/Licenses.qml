import QtQuick
import QtQuick.Layouts
import gui

// The notices of the open-source parts this build uses, as Debian 12 ships them.
ColumnLayout {
    id: licenses
    objectName: "licenses"
    spacing: 6

    readonly property string debianSources: "https://sources.debian.org/src/"
    // name, version, home page, licence, licence page, Debian source package
    readonly property var notices: [
        ["Qt", "6.4.2", "https://www.qt.io", "LGPLv3", "https://www.gnu.org/licenses/lgpl-3.0.html", "qt6-base"],
        ["FFmpeg", "5.1", "https://ffmpeg.org", "LGPLv2.1", "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html", "ffmpeg"],
        ["GStreamer (with webrtcbin)", "1.22", "https://gstreamer.freedesktop.org", "LGPLv2.1", "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html", "gst-plugins-bad1.0"],
        ["libnice", "0.1.21", "https://libnice.freedesktop.org", "LGPLv2.1 / MPL 1.1", "https://www.mozilla.org/MPL/1.1/", "libnice"],
        ["libyuv", "2023-01", "https://chromium.googlesource.com/libyuv/libyuv", "BSD-3-Clause", "https://opensource.org/license/bsd-3-clause", "libyuv"],
        ["OpenH264", "2.3.1", "https://www.openh264.org", "BSD-2-Clause", "https://opensource.org/license/bsd-2-clause", "openh264"],
        ["zimg", "3.0.4", "https://github.com/sekrit-twc/zimg", "WTFPL", "http://www.wtfpl.net/", "zimg"],
        ["OpenCV", "4.6", "https://opencv.org", "Apache-2.0", "https://www.apache.org/licenses/LICENSE-2.0", "opencv"],
        ["Little CMS", "2.14", "https://www.littlecms.com", "MIT", "https://opensource.org/license/mit", "lcms2"],
        ["SQLite", "3.40", "https://sqlite.org", "public domain", "https://sqlite.org/copyright.html", "sqlite3"],
        ["JSON for Modern C++", "3.11", "https://json.nlohmann.me", "MIT", "https://opensource.org/license/mit", "nlohmann-json3"],
        ["date", "3.0", "https://github.com/HowardHinnant/date", "MIT", "https://opensource.org/license/mit", "howardhinnant-date"],
        ["Vulkan loader", "1.3", "https://www.vulkan.org", "Apache-2.0", "https://www.apache.org/licenses/LICENSE-2.0", "vulkan-loader"],
        ["Mesa", "22.3", "https://www.mesa3d.org", "MIT", "https://opensource.org/license/mit", "mesa"],
        ["Opus", "1.3", "https://opus-codec.org", "BSD-3-Clause", "https://opensource.org/license/bsd-3-clause", "opus"],
        ["libvpx", "1.12", "https://www.webmproject.org", "BSD-3-Clause", "https://opensource.org/license/bsd-3-clause", "libvpx"],
        ["libaom", "3.6", "https://aomedia.org", "BSD-2-Clause", "https://opensource.org/license/bsd-2-clause", "aom"],
        ["dav1d", "1.0", "https://code.videolan.org/videolan/dav1d", "BSD-2-Clause", "https://opensource.org/license/bsd-2-clause", "dav1d"],
        ["libsecret", "0.20", "https://gnome.pages.gitlab.gnome.org/libsecret/", "LGPLv2.1", "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html", "libsecret"],
        ["libxcb", "1.15", "https://xcb.freedesktop.org", "MIT", "https://opensource.org/license/mit", "libxcb"],
        ["Inter (font)", "4.0 beta 7", "https://rsms.me/inter/", "SIL Open Font License 1.1", "https://openfontlicense.org", "fonts-inter"],
        ["DejaVu (fonts)", "2.37", "https://dejavu-fonts.github.io", "Bitstream Vera licence", "https://dejavu-fonts.github.io/License.html", "fonts-dejavu"],
        ["Adwaita icons", "43", "https://gitlab.gnome.org/GNOME/adwaita-icon-theme", "CC BY-SA 3.0 / LGPLv3", "https://creativecommons.org/licenses/by-sa/3.0/", "adwaita-icon-theme"]
    ]

    Flickable {
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 10
            Repeater {
                model: licenses.notices
                delegate: Column {
                    required property var modelData
                    width: column.width
                    spacing: 2
                    Text {
                        text: modelData[0]
                        font: Fonts.text_semibold_2
                        color: Colors.text_1
                    }
                    Text {
                        width: parent.width
                        text: "This software uses " + modelData[0] + " " + modelData[1] + " (<a href=\"" + modelData[2]
                              + "\">web site</a>), licensed under the <a href=\"" + modelData[4] + "\">" + modelData[3]
                              + "</a>. Source code can be downloaded <a href=\"" + licenses.debianSources + modelData[5]
                              + "/\">here</a>."
                        textFormat: Text.StyledText
                        font: Fonts.text_medium_2
                        color: Colors.text_6
                        linkColor: Colors.text_1
                        wrapMode: Text.WordWrap
                        lineHeight: 1.25
                        rightPadding: 14
                        onLinkActivated: link => Qt.openUrlExternally(link)
                        HoverHandler {
                            cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                        }
                    }
                }
            }
        }
    }
}
