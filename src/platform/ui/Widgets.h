// The widget layer: canvases, layout rectangles, Text, Image, Slider and Button components,
// PortraitRect, the sprite catalogue, ToggleImage, Shortcut, and the UiService that delivers clicks and answers hit
// tests. Panels are plain objects shown and hidden with setActive. Public face of platform/ui.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/PortraitRect.h"
#include "platform/ui/Shortcut.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/Text.h"
#include "platform/ui/ToggleImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiService.h"
#include "platform/ui/Widget.h"
