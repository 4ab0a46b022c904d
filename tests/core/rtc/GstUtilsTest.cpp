#include "rtc/gst/GstUtils.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

using namespace Halvoren::RTC::Gst;

namespace {

// A source locked in PLAYING two bins down (as webrtcbin's SCTP elements sit inside it) stays there when
// its pipeline goes to NULL, its pad task still there. StopElementsLeftRunning brings it down.
TEST(StopElementsLeftRunning, StopsWhatThePipelineLeftRunning)
{
    gst_init(nullptr, nullptr);
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* inner = gst_bin_new(nullptr);
    GstElement* source = gst_element_factory_make("fakesrc", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    ASSERT_TRUE(pipeline && inner && source && sink);
    g_object_set(sink, "sync", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(inner), source, sink, nullptr);
    ASSERT_TRUE(gst_element_link(source, sink));
    gst_bin_add(GST_BIN(pipeline), inner);
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    ASSERT_EQ(gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND), GST_STATE_CHANGE_SUCCESS);

    gst_element_set_locked_state(source, TRUE);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    ASSERT_EQ(GST_STATE(source), GST_STATE_PLAYING);
    ASSERT_EQ(GST_STATE(sink), GST_STATE_NULL);

    StopElementsLeftRunning(GST_BIN(pipeline));
    // Not released while the source runs: a release could wait for its task for ever.
    ASSERT_EQ(GST_STATE(source), GST_STATE_NULL);
    EXPECT_EQ(GST_STATE(sink), GST_STATE_NULL);
    gst_object_unref(pipeline);
}

} // namespace
