// A compile's progress on a terminal, and Ctrl-C as "Cancel".
#pragma once

#include "compile/MakeBook.h"

#include <QElapsedTimer>
#include <QHash>

namespace pw {

// Draws a one-line bar on stderr (files and MB done, rate, time left) when
// `visible`, and answers stop once Ctrl-C was pressed. A second Ctrl-C ends
// the program at once.
class ProgressBar {
public:
    // `fileSizes` maps entry names to source bytes, for the MB figures.
    ProgressBar(bool visible, QHash<QString, qint64> fileSizes);
    ~ProgressBar();

    ProgressProc Callback();
    bool Interrupted() const;

private:
    bool Report(const QString& stage, int steps);
    void Draw(const QString& stage);

    bool m_visible;
    QHash<QString, qint64> m_fileSizes;
    qint64 m_totalBytes = 0, m_doneBytes = 0;
    qsizetype m_doneFiles = 0;
    QElapsedTimer m_clock;
    qint64 m_lastDraw = -1000;
};

}  // namespace pw
