// TfrmViewerMenu: the viewer option page: which functions the reader gets.
#pragma once

#include "container/SettingsRecords.h"

#include <QWidget>

class QCheckBox;

namespace pw {

// Its three switches are the MenuOption record. GUI thread only.
class TfrmViewerMenu final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmViewerMenu(QWidget* parent = nullptr);

    // The record as one 32-bit value, byte 0 always 1.
    qint32 GetMenuOption() const;
    void SetMenuOption(qint32 value);

private:
    QCheckBox *m_chkPrint, *m_chkCopy, *m_chkViewSource;
};

}  // namespace pw
