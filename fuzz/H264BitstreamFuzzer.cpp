// An H.264 Annex B access unit, whatever it holds, through the bitstream parser that reads parameter
// sets and slice headers for the quantiser. The input is parsed whole and then again in two halves,
// as consecutive units that share parameter sets.
#include "fuzz/FuzzSupport.h"
#include "rtc/codecs/H264BitstreamParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Halvoren::RTC;
    H264BitstreamParser parser;
    parser.ParseBitstream(ArrayView<const uint8_t>(data, size));
    (void)parser.GetLastSliceQp();
    parser.ParseBitstream(ArrayView<const uint8_t>(data, size / 2));
    parser.ParseBitstream(ArrayView<const uint8_t>(data + size / 2, size - size / 2));
    (void)parser.GetLastSliceQp();
    return 0;
}
