#pragma once

// The windows name the fonts they were designed with (Arial, MS Sans Serif). Where those are missing, the
// metric-compatible Liberation Sans stands in, so that texts fit the widths the windows give them.
void UseDesignFontSubstitutes();
