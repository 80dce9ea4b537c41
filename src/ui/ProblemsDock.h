// TProblemsDock: the dockable "Problems" list: the book checker's findings,
// one row each; a click on a row asks for its page.
#pragma once

#include "compile/BookCheck.h"

#include <QDockWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace pw {

// Object names: the dock "dockProblems", its list "lstProblems". The rows
// keep the report's order; columns: level, page, line, problem, reference.
// GUI thread only.
class TProblemsDock final : public QDockWidget {
    Q_OBJECT
public:
    explicit TProblemsDock(QWidget* parent = nullptr);

    void ShowReport(const CheckReport& report);
    QTreeWidget* List() const { return m_list; }

signals:
    // The author chose a row that names a file: its name below the source folder.
    void PageChosen(const QString& page);

private:
    void Choose(QTreeWidgetItem* item);

    QTreeWidget* m_list = nullptr;
};

}  // namespace pw
