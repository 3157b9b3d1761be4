#pragma once

#include <QString>
#include <QStringList>

// Whether the program's window can be shown: a display is reachable (WAYLAND_DISPLAY, or an
// X display named by DISPLAY that accepts a connection), or Qt is told which platform to draw
// on (QT_QPA_PLATFORM, or -platform among `qtArguments`, the arguments Qt reads, the
// program's name first). Without any of them Qt would abort the process with a text about
// reinstalling.
bool WindowCanBeShown(const QStringList& qtArguments);

// What a start that would open the window says where no display is reachable: that the
// window needs one, and how a job is named on the command line, in the settings' language.
QString NoDisplayText();
