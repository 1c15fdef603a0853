#pragma once
// The six 16 x 16 pictures the grids draw: sort marks in titles and the check column's boxes.
// Drawn once, in code, and shared by every grid of the run.

#include <QImage>

namespace controls {

enum class GridImage {
    SortAscending = 0,   // hollow triangle pointing down
    SortDescending = 1,  // hollow triangle pointing up
    CheckBoxOn = 2,      // check box with a blue tick
    CheckBoxOff = 3,     // empty check box
    RadioOn = 4,         // radio button with a blue dot
    RadioOff = 5,        // empty radio button
};

constexpr int kGridImageSize = 16;

// The picture, 16 x 16 with a transparent background. Safe to call before any window exists.
const QImage& gridImage(GridImage which);

}  // namespace controls
