// The on-screen kit: the folder picker and the helpers that show the author
// where to click and click for them (used by the task links).
#pragma once

#include <QPoint>
#include <QString>

class QWidget;

namespace pw {

// Shows the folder picker over the active window with `caption` as its
// title. On a choice stores the folder, ending in "/", in `path` and answers
// true; answers false when the author cancels. GUI thread only.
bool SelectFolder(QString& path, const QString& caption);

// The control's top-left corner in screen coordinates.
QPoint ScreenPosOf(const QWidget* control);

// A left click at the screen point: a press and a release posted to the
// widget under the point, so the ordinary event loop hands them on after the
// caller returns and the widget takes them as the author's own click (a
// disabled control ignores it). With `restore`
// the pointer goes back where it was, where the platform lets us move it.
void ClickAt(QPoint screenPos, bool restore);

// Inverts a frame 2 pixels wide along the inside of the control; a second
// call inverts it back, as drawing twice with XOR would.
void DrawInvertedFrame(QWidget* control);

// Flashes the control `count` times, about 100 ms each (inverted frame on,
// then off), keeping the window painted; blocks the caller meanwhile.
void Blink(QWidget* control, int count);

}  // namespace pw
