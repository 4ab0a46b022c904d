# Every library the project builds against, found once here. Targets link the imported names
# (Qt6::Core, PkgConfig::FFMPEG, ...) and never look a library up themselves.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus Concurrent WebSockets Test Multimedia)
# QtTest puts each test's absolute build and source folders on its command line; our tests never ask
# for them, and without them a clone in another folder shares the compiler cache.
get_target_property(_halvoren_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER _halvoren_test_definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_halvoren_test_definitions}")
# The GUI library's Qt modules; a core-only build goes without them.
if(NOT HALVOREN_CORE_ONLY)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Qml Quick QuickControls2 Svg QuickTest ShaderTools)
endif()
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)

find_package(nlohmann_json 3.10 REQUIRED)
# The TLS library under Qt Network and GStreamer's DTLS; the core only sets its exit behaviour.
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto SSL)

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libavfilter libavdevice libswscale libswresample)
pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET
  gstreamer-1.0 gstreamer-app-1.0 gstreamer-video-1.0 gstreamer-audio-1.0 gstreamer-rtp-1.0
  gstreamer-sdp-1.0 gstreamer-webrtc-1.0)
# The desktop's ScreenCast portal on the session bus (GDBus, with the descriptor it hands over).
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0 gio-unix-2.0)
# webrtcbin's ICE agent, reached directly only to restart it.
pkg_check_modules(NICE REQUIRED nice)
# Debian's libyuv ships no pkg-config file.
find_path(LIBYUV_INCLUDE_DIR libyuv.h REQUIRED)
find_library(LIBYUV_LIBRARY yuv REQUIRED)
add_library(Halvoren::libyuv UNKNOWN IMPORTED)
set_target_properties(Halvoren::libyuv PROPERTIES
  IMPORTED_LOCATION ${LIBYUV_LIBRARY} INTERFACE_INCLUDE_DIRECTORIES ${LIBYUV_INCLUDE_DIR})
# OpenCV's core, image processing and DNN modules only (its CMake package wants every module installed).
find_path(OPENCV_INCLUDE_DIR opencv2/dnn.hpp PATH_SUFFIXES opencv4 REQUIRED)
add_library(Halvoren::OpenCV INTERFACE IMPORTED)
set_target_properties(Halvoren::OpenCV PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${OPENCV_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES "opencv_dnn;opencv_imgproc;opencv_core")
# The interpreter that has Debian's python3-onnx, whatever python3 comes first on the path.
find_program(HALVOREN_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
pkg_check_modules(ZIMG REQUIRED IMPORTED_TARGET zimg)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET opus)
pkg_check_modules(OPENH264 REQUIRED IMPORTED_TARGET openh264)
pkg_check_modules(AOM REQUIRED IMPORTED_TARGET aom)
pkg_check_modules(DAV1D REQUIRED IMPORTED_TARGET dav1d)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
# The public suffixes, below which the service's own names never reach.
pkg_check_modules(LIBPSL REQUIRED IMPORTED_TARGET libpsl)
pkg_check_modules(LIBPULSE REQUIRED IMPORTED_TARGET libpulse libpulse-simple)
pkg_check_modules(WEBRTC_AUDIO_PROCESSING REQUIRED IMPORTED_TARGET webrtc-audio-processing)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET
  xcb xcb-randr xcb-shm xcb-composite xcb-xfixes xcb-image xcb-ewmh xcb-xtest)
find_package(Vulkan REQUIRED)

if(HALVOREN_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(HALVOREN_BUILD_BENCHMARKS AND NOT HALVOREN_SANITIZE)
  find_package(benchmark REQUIRED)
endif()
