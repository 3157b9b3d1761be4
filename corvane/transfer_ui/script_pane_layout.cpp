/*
 * Keeps the columns of the script pane in line with its two bars. A drag call clamps and moves one
 * bar alone; the matching release call then derives the neighbours from where the bars stand, so
 * it belongs after the drag.
 */
#include "corvane/transfer_ui/script_pane_layout.h"

namespace {

void fitScriptBetweenBars(ScriptPaneGeometry& pane) {
    const int left = pane.leftBar.left() + pane.leftBar.width();
    const int width = pane.rightBar.left() - left;
    // setLeft keeps the right edge and so alters the width, which is why setWidth follows it. With
    // the default bars the box starts at 2625 + 45 = 2670 and is 10230 - 2670 = 7560 wide.
    pane.script.setLeft(left);
    pane.script.setWidth(width);
    pane.tools.setLeft(left);
    pane.tools.setWidth(width);
    pane.check.moveLeft(pane.script.left() + (pane.script.width() - pane.check.width()) / 2);
}

}  // namespace

void DragLeftBar(ScriptPaneGeometry& pane, int left) {
    if (left < 1200) {
        left = 1200;
    } else if (left > pane.rightBar.left() - 100) {
        left = pane.rightBar.left() - 100;
    }
    pane.leftBar.moveLeft(left);
}

void DragRightBar(ScriptPaneGeometry& pane, int left, int windowWidth) {
    if (left > windowWidth - 1200) {
        left = windowWidth - 1200;
    } else if (left < pane.leftBar.left() + 100) {
        left = pane.leftBar.left() + 100;
    }
    pane.rightBar.moveLeft(left);
}

void ReleaseLeftBar(ScriptPaneGeometry& pane) {
    pane.tree.setWidth(pane.leftBar.left() - pane.tree.left());
    fitScriptBetweenBars(pane);
}

void ReleaseRightBar(ScriptPaneGeometry& pane) {
    // Not QRect::right(), which is one less. By default this is 10275, giving lists 12000 - 10275
    // - 25 = 1700 wide and a listColumn of 1400.
    const int right = pane.rightBar.left() + pane.rightBar.width();
    const int width = pane.paneWidth - right - 25;
    for (QRect* column : {&pane.functions, &pane.destHeading, &pane.destFields, &pane.sourceHeading,
                          &pane.sourceFields, &pane.functionsHeading}) {
        column->moveLeft(right);
        column->setWidth(width);
    }
    fitScriptBetweenBars(pane);
    pane.listColumn = width - 300;
}
