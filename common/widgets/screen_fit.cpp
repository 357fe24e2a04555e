#include "common/widgets/screen_fit.h"

#include <QScreen>
#include <QWidget>

namespace common {

QSize sizeWithin(const QSize& wanted, const QSize& minimum, const QRect& available)
{
    const QSize room = available.size() - kWindowFrameAllowance;
    return wanted.boundedTo(room).expandedTo(minimum);
}

void fitIntoScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return;
    window.resize(sizeWithin(window.size(), window.minimumSizeHint().expandedTo(window.minimumSize()),
                             screen->availableGeometry()));
}

} // namespace common
