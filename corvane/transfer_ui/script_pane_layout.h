#pragma once

#include <QRect>

// The script pane in three columns (tree, script box, the lists that write text) with a
// thin bar between each two. Dragging a bar moves the bar only, within limits; releasing it
// lays its neighbours out again. Positions are in twips (15 to a pixel on a 96 dpi screen),
// relative to the pane.
struct ScriptPaneGeometry {
    int paneWidth = 12000;
    QRect treeHeading{105, 225, 2505, 255};
    QRect tree{75, 495, 2550, 5430};
    QRect leftBar{2625, 495, 45, 5400};
    QRect tools{2685, 120, 7515, 375};
    QRect script{2655, 480, 7590, 5445};
    QRect check{5520, 5925, 1980, 345};
    QRect rightBar{10230, 495, 45, 5400};
    QRect functionsHeading{10275, 285, 1650, 180};
    QRect functions{10260, 465, 1710, 1920};
    QRect destHeading{10305, 2385, 1620, 180};
    QRect destFields{10260, 2565, 1710, 1560};
    QRect sourceHeading{10335, 4110, 1590, 180};
    QRect sourceFields{10260, 4305, 1710, 1620};
    int listColumn = 0;  // width of the lists' column; 0 until the right bar is released
};

inline constexpr int kTwipsPerPixel = 15;

// The left bar dragged to `left`: no nearer the pane's edge than 1200, and at least 100 left
// of the right bar.
void DragLeftBar(ScriptPaneGeometry& pane, int left);
// The right bar dragged to `left`: no further right than the window's width less 1200, and
// at least 100 right of the left bar.
void DragRightBar(ScriptPaneGeometry& pane, int left, int windowWidth);
// The tree ends at the left bar; the script box and its tools fill the space between the
// bars, with the check button centred under the box.
void ReleaseLeftBar(ScriptPaneGeometry& pane);
// The lists and their headings fill the space right of the right bar; the script box as on
// a release of the left bar; each list's column 300 narrower than the list.
void ReleaseRightBar(ScriptPaneGeometry& pane);
