#pragma once

#include <QList>

#include "StreamUIUtils.h"

// The codecs offered for publishing, as (name, core codec number) option items the caller owns. The
// camera offers VP8 and H.264 only; content streams all four video codecs.
QList<OptionItem*> CreateUserCameraVideoCodecList();
QList<OptionItem*> CreateContentStreamVideoCodecList();
QList<OptionItem*> CreateContentStreamAudioCodecList();
