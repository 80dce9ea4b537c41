// TFrmSplash: the splash window shown while the program starts.
#pragma once

#include <QWidget>

class QLabel;

namespace pw {

// Frameless and centred: the picture "splash.bmp" with the copyright line at
// its bottom right, 10 pixels from the right edge.
class TFrmSplash final : public QWidget {
    Q_OBJECT
public:
    explicit TFrmSplash(QWidget* parent = nullptr);

    // Loads "splash.bmp" from `programFolder` (ending in "/") and places the
    // copyright line, logging each step. Throws Error when the picture cannot
    // be read; the window then stays without picture and copyright line.
    void FormCreate(const QString& programFolder);

private:
    QLabel *m_image, *m_label2;
};

}  // namespace pw
