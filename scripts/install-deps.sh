#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, run and test.
# Run as root (or through sudo); safe to run again: apt-get skips what is there.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache lld pkg-config git glslc python3
  # fuzzing: clang with the libFuzzer and sanitizer runtimes
  clang-14 libclang-rt-14-dev
  # Qt 6
  qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-declarative-dev qt6-websockets-dev
  qt6-multimedia-dev qt6-svg-dev qt6-shadertools-dev qt6-networkauth-dev qt6-httpserver-dev
  qt6-5compat-dev qt6-qpa-plugins libqt6opengl6-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtqml-workerscript qml6-module-qtquick-templates
  qml6-module-qt5compat-graphicaleffects qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
  # web pages inside windows (support chat, web sign-in): Qt WebView over Qt WebEngine, whose backend
  # is a plugin of its own package (without it a web view stays blank)
  qml6-module-qtwebview qml6-module-qtwebengine qt6-webview-plugins
  # GUI: QML tests, fonts and icons the resources are made from, a window manager for window tests
  qml6-module-qttest fonts-inter fonts-dejavu-core fonts-roboto-unhinted adwaita-icon-theme openbox x11-utils
  # emoji in chat messages and names, in colour
  fonts-noto-color-emoji
  # a person's pointer and keys on a test screen, for passes made by hand
  xdotool
  # media
  libavformat-dev libavcodec-dev libavutil-dev libavfilter-dev libavdevice-dev libswscale-dev
  libswresample-dev ffmpeg
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev libnice-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-nice
  gstreamer1.0-tools libgstrtspserver-1.0-dev
  libyuv-dev libzimg-dev liblcms2-dev libopus-dev libopenh264-dev libaom-dev libdav1d-dev libvpx-dev
  libwebrtc-audio-processing-dev libopencv-core-dev libopencv-dnn-dev
  libopencv-imgproc-dev python3-onnx python3-flatbuffers python3-skimage
  # GPU
  libvulkan-dev mesa-vulkan-drivers vulkan-validationlayers vulkan-tools
  # platform stand-ins
  libsecret-1-dev libpulse-dev libxcb1-dev libxcb-randr0-dev libxcb-shm0-dev libxcb-composite0-dev
  libxcb-xfixes0-dev libxcb-image0-dev libxcb-ewmh-dev libxcb-util-dev libxcb-xtest0-dev libxrandr-dev
  # the public suffix list, which bounds the service's own host names
  libpsl-dev
  # links from the desktop: the halvoren: scheme registered with xdg-mime, opened with xdg-open
  xdg-utils
  # the Debian package (scripts/package.sh): CPack's dependency list, its checks, the desktop's database
  dpkg-dev file lintian appstream desktop-file-utils
  # a Wayland desktop: Qt's Wayland platform, screens shared through the ScreenCast portal and PipeWire;
  # in tests a headless sway with the portal's wlroots back end, grim for its screenshots and wtype
  # for keys typed through its virtual keyboard
  qt6-wayland gstreamer1.0-pipewire pipewire pipewire-bin wireplumber xdg-desktop-portal
  xdg-desktop-portal-wlr sway grim wtype
  # data
  libsqlite3-dev nlohmann-json3-dev libhowardhinnant-date-dev libssl-dev
  # tests and benchmarks: real peers and servers
  libgtest-dev libgmock-dev libbenchmark-dev
  dbus gnome-keyring pulseaudio pulseaudio-utils xvfb xauth
  janus lua-json lua-ansicolors iproute2 nftables espeak-ng sox openssl
  # a stock browser as a room's peer: headless chromium running a page over Janus's own janus.js
  chromium libjs-janus-gateway libjs-webrtc-adapter
)

if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi

# The person-segmentation model for background blur (Apache-2.0), converted to ONNX at build time.
SEGMENTATION_NPM=/usr/local/share/halvoren/npm
if [ ! -f "$SEGMENTATION_NPM/node_modules/@mediapipe/selfie_segmentation/selfie_segmentation.tflite" ]; then
  command -v npm >/dev/null || { apt-get update -qq && apt-get install -y -qq --no-install-recommends npm; }
  npm install --silent --no-audit --no-fund --prefix "$SEGMENTATION_NPM" @mediapipe/selfie_segmentation@0.1.1675465747
fi

# One query for the whole list (a query per package takes seconds); a package unknown to dpkg is
# left out of its answer and so counts as missing.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
