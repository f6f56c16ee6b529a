#pragma once
// The window's geometry: its size and its controls' places for each layout the presenter asks
// for. The window keeps its top edge, so a taller layout grows downwards from where it is
// (the window itself keeps it on its screen). Coordinates are lower-left-origin (Toolkit.h).
#include "update/Presenter.h"
#include "update/Toolkit.h"

namespace camfw::app {

// Lays out `window`, `text` and `button` (each may be null) for the large layout with the ring,
// or the compact one with the text raised above the button (`needButton`) or lowered.
void layOutWindow(bool large, bool needButton, ui::Window* window, ui::TextField* text, ui::Button* button);

// Makes the presenter lay out its window's controls, whichever are set, at every layout change.
void bindWindowLayout(Presenter& presenter);

}  // namespace camfw::app
