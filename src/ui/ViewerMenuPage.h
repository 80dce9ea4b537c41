// TfrmViewerMenu: the viewer option page: which functions the reader gets.
#pragma once

#include "container/SettingsRecords.h"

#include <QWidget>
#include <utility>
#include <vector>

class QCheckBox;

namespace pw {

// Its switches are the MenuOption record. GUI thread only.
class TfrmViewerMenu final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmViewerMenu(QWidget* parent = nullptr);

    // The record as one 32-bit value, byte 0 always 1.
    qint32 GetMenuOption() const;
    void SetMenuOption(qint32 value);

private:
    std::vector<std::pair<const settings::Field*, QCheckBox*>> m_switches;
};

}  // namespace pw
