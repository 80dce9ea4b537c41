// Where the viewer window opens, as the author set it up.
#pragma once

#include "container/SettingsRecords.h"

#include <QRect>

namespace pw::viewer {

struct WindowPlacement {
    bool FullScreen = false;  // fill the screen (maximised, keeping the frame)
    QRect Geometry;  // otherwise the window's frame-less geometry
};

// The size of a window whose record asks for the default size.
inline constexpr QSize DefaultWindowSize{800, 600};

// Places the window on a screen whose available area is `available`. As the
// authoring page shows the record, each choice is the last of its flags that
// is set: size Default over Full Screen over Customize, position Default
// over Screen Center over Customize. A default position centres the window
// too (Linux window managers differ too much to leave it to them). Sizes are
// kept between 200 x 150 and the available area, and a custom position
// keeps the window on the screen, whatever the record holds.
WindowPlacement PlaceWindow(const TViewerOption& option, const QRect& available);

}  // namespace pw::viewer
