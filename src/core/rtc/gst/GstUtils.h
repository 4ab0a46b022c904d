#pragma once

#include "rtc/video/ColorSpace.h"

#include <gst/gst.h>
#include <gst/video/video-color.h>

#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Halvoren::RTC::Gst {

// gst_init once per process; false when GStreamer or webrtcbin is unusable.
bool EnsureInitialized();

// Work a program starts ahead of its first connection, on a thread of its own, once: later starts
// return the same future. Kept in a static, so that the program's exit waits for the work still
// running instead of unloading GStreamer beneath it.
class OnceAhead {
public:
    std::shared_future<void> Start(const std::function<void()>& work)
    {
        std::call_once(started_, [&] { done_ = std::async(std::launch::async, work).share(); });
        return done_;
    }

private:
    std::once_flag started_;
    std::shared_future<void> done_;
};

// Owning handle of a GObject reference.
template <typename T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Ref& operator=(Ref&& o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Ref()
    {
        if (p_)
            gst_object_unref(p_);
    }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

std::string ToStdString(gchar* owned);

// The elements inside a bin, at any depth, made by the named factory.
std::vector<Ref<GstElement>> ElementsOfFactory(GstBin* bin, const char* factoryName);

// Sets to NULL every element inside the bin, at any depth, that is still above NULL once the bin itself
// is: one whose state is locked, or one started by another thread while the bin was going down. Its pad
// task would run on, and releasing the bin could then wait for that task for ever.
void StopElementsLeftRunning(GstBin* bin);

// A field of a statistics structure as a number, whatever integer or floating type it has.
bool StructureNumber(const GstStructure* s, const char* field, double* out);
std::string StructureString(const GstStructure* s, const char* field);

// Our colour space as caps colorimetry and back; the range and H.273 code points carry over as they are.
std::string ColorimetryString(const ColorSpace& colour);
std::optional<ColorSpace> ColourFromColorimetry(const GstVideoColorimetry& colorimetry);

} // namespace Halvoren::RTC::Gst
