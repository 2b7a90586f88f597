#pragma once
// The activity LED's three looks, drawn here rather than loaded from image files.
#include <QPixmap>

#include "terminal/terminal_engine.h"

inline constexpr int kLedSize = 19;

// 19 x 19 pixels: dark green (idle), bright green (data arrived), red (addressed answer).
QPixmap LedPixmap(LedIcon icon);
