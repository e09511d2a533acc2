// AdCreativePainter: the ad network's mock creatives as a person sees them - a picture of the
// advertiser's product (a lighthouse on the sea, a city skyline at dusk, a small planet with
// its garden, snowy mountains), its title, its line and its call to action - painted into a
// rectangle of the screen. Used by the full-screen advert and the banner strips.
#pragma once

#include "platform/adsdk/AdPresentation.h"
#include "platform/app/window/PaintList.h"
#include "platform/ui/Layout.h"

namespace ts {

// The picture alone, filling `r`; an unknown picture number draws the first.
void paintCreativePicture(int picture, const Rect& r, PaintList& out);

// The whole creative in `r` (sizes given for a 1280 x 720 screen and multiplied by `scale`):
// the picture on top, then the title, the line and the call to action, centred.
void paintCreative(const AdCreative& c, const Rect& r, float scale, const TextMetrics& metrics, PaintList& out);

}  // namespace ts
