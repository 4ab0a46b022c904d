/*
 * Tells whether the room may share apps: one of the six listed features is enough, and a seventh
 * is asked last through its own getter.
 */
#include "modules/Room/RoomAccess.h"

bool RoomAccess::IsAppShareEnabled() const
{
    for (const Feature feature : {Feature::AllowAppShareSyncSketch, Feature::AllowAppShareFlowProductionTracking,
                                  Feature::AllowAppShareFrameIOReview, Feature::AllowAppShareBoxHubs,
                                  Feature::AllowAppShareDisguiseCloud, Feature::AllowAppShareIkonic}) {
        if (HasFeature(feature))
            return true;
    }
    return IsAppMediaSiloEnabled();
}
