// Window placement from the viewer record.
#include "viewer/WindowPlacement.h"

#include <algorithm>

namespace pw::viewer {

namespace {

constexpr QSize MinimumSize{200, 150};

// The low bound wins when the two cross, which keeps std::clamp's precondition: on a screen only
// 150 wide, the minimum of 200 gives a width of 200.
int Clamp(qint64 value, int low, int high)
{
    return int(std::clamp<qint64>(value, low, std::max(low, high)));
}

}  // namespace

WindowPlacement PlaceWindow(const TViewerOption& option, const QRect& available)
{
    if (option.FullScreen() && !option.DefaultSize())
        return {true, available};
    QSize size = option.DefaultSize() ? DefaultWindowSize : QSize(option.WinWidth(), option.WinHeight());
    size = {Clamp(size.width(), MinimumSize.width(), available.width()),
            Clamp(size.height(), MinimumSize.height(), available.height())};
    QRect geometry(QPoint(), size);
    if (option.DefaultPos() || option.ScreenCenter()) {
        geometry.moveCenter(available.center());
    } else {
        // The sums are made in 64 bits, so a huge recorded position is clamped instead of
        // overflowing. QRect's right() is inclusive, hence the + 1: with columns 0 to 1919, an 800
        // wide window starts at 1120 at most.
        geometry.moveTopLeft(
            {Clamp(qint64(available.left()) + option.PosX(), available.left(), available.right() - size.width() + 1),
             Clamp(qint64(available.top()) + option.PosY(), available.top(), available.bottom() - size.height() + 1)});
    }
    return {false, geometry};
}

}  // namespace pw::viewer
