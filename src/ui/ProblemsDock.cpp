// The Problems list.
#include "ui/ProblemsDock.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace pw {

namespace {

enum Column { LevelColumn, PageColumn, LineColumn, ReasonColumn, ReferenceColumn };

}  // namespace

TProblemsDock::TProblemsDock(QWidget* parent) : QDockWidget(QStringLiteral("Problems"), parent)
{
    setObjectName(QStringLiteral("dockProblems"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstProblems"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({QStringLiteral("Level"), QStringLiteral("Page"), QStringLiteral("Line"),
                             QStringLiteral("Problem"), QStringLiteral("Reference")});
    m_list->header()->setStretchLastSection(true);
    setWidget(m_list);
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { Choose(item); });
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { Choose(item); });
}

void TProblemsDock::ShowReport(const CheckReport& report)
{
    m_list->clear();
    QList<QTreeWidgetItem*> rows;
    for (const CheckFinding& finding : report.Findings) {
        const QString line = finding.Line > 0 ? QString::number(finding.Line) : QString();
        const QString page = finding.Page.isEmpty() ? QStringLiteral("(contents)") : finding.Page;
        auto* row = new QTreeWidgetItem({SeverityName(finding.Level), page, line, finding.Reason, finding.Reference});
        row->setData(PageColumn, Qt::UserRole, finding.Page);
        rows << row;
    }
    m_list->addTopLevelItems(rows);
    setWindowTitle(QStringLiteral("Problems (%1)").arg(rows.size()));
    for (int column = LevelColumn; column < ReferenceColumn; ++column)
        m_list->resizeColumnToContents(column);
}

void TProblemsDock::Choose(QTreeWidgetItem* item)
{
    const QString page = item ? item->data(PageColumn, Qt::UserRole).toString() : QString();
    if (!page.isEmpty())
        emit PageChosen(page);
}

}  // namespace pw
