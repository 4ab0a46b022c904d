/*
 * Emits Changed only when the flag flips; repeated values stay silent.
 */
#include "modules/Room/PointerOverTiles.h"

PointerOverTiles::PointerOverTiles() = default;

PointerOverTiles::~PointerOverTiles() = default;

void PointerOverTiles::SetOver(bool over)
{
    if (over_ == over)
        return;
    over_ = over;
    Q_EMIT Changed();
}
