/*
 * Fills the option lists from fixed tables. The number is the value the settings store, so
 * renumbering an entry changes what a saved choice means. Both video lists share one numbering
 * (H.264 is 4 in each); audio counts separately from 1.
 */
#include "CodecLists.h"

QList<OptionItem*> CreateUserCameraVideoCodecList()
{
    return StreamUIUtils::CreateOptionList<OptionItem>({{QStringLiteral("VP8"), 1}, {QStringLiteral("H.264 (AVC)"), 4}});
}

QList<OptionItem*> CreateContentStreamVideoCodecList()
{
    return StreamUIUtils::CreateOptionList<OptionItem>({{QStringLiteral("VP9"), 2},
                                                        {QStringLiteral("AV1"), 3},
                                                        {QStringLiteral("H.264 (AVC)"), 4},
                                                        {QStringLiteral("H.265 (HEVC)"), 5}});
}

QList<OptionItem*> CreateContentStreamAudioCodecList()
{
    return StreamUIUtils::CreateOptionList<OptionItem>({{QStringLiteral("Opus"), 1}, {QStringLiteral("LPCM"), 2}});
}
