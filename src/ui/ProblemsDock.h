// TProblemsDock: the dockable "Problems" list: the book checker's findings,
// grouped by cause; choosing a row asks for its page.
#pragma once

#include "compile/BookCheck.h"

#include <QDockWidget>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace pw {

// Object names: the dock "dockProblems", its list "lstProblems", the
// severity filter "cboProblemLevel" (all, errors and warnings, errors).
// Columns: level, where (the page, or a group's target), line (or a group's
// count), problem, reference. A cause found more than once is one row (see
// GroupFindings) with a row per finding below it, collapsed; a cause found
// once is a row of its own. The list sorts by any column. GUI thread only.
class TProblemsDock final : public QDockWidget {
    Q_OBJECT
public:
    explicit TProblemsDock(QWidget* parent = nullptr);

    void ShowReport(const CheckReport& report);
    // Empties the list, as for a new project.
    void Clear();
    QTreeWidget* List() const { return m_list; }
    QSize sizeHint() const override;

signals:
    // The author chose a row that names a file: its name below the source
    // folder. The list keeps the keyboard focus.
    void PageChosen(const QString& page);

private:
    void Choose(QTreeWidgetItem* item);
    void ApplyFilter();
    void SizeColumns();

    QTreeWidget* m_list = nullptr;
    QComboBox* m_level = nullptr;
};

}  // namespace pw
