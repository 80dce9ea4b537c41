// The Problems list.
#include "ui/ProblemsDock.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace pw {

namespace {

// Turns a check report into a tree of problems and announces the page of the row the author
// chooses. ShowReport makes one top-level row for each group, through FindingRow for a single
// finding and GroupRow for several, then applies the filter and sizes the columns. The report
// itself is not kept: each row carries its severity as a number in the level column's user data
// and its page in the where column's. ApplyFilter and Choose read just these two values, so a new
// kind of row must set both.
enum Column { LevelColumn, WhereColumn, LineColumn, ReasonColumn, ReferenceColumn };

// Rows the list shows at least; the shares of its width (taken as at least
// MinimumWidth) a path and a problem take at most.
constexpr int ShownRows = 8;
// Both shares are percentages.
constexpr int PathShare = 35;
constexpr int ReasonShare = 45;
constexpr int MinimumWidth = 600;

// The lowest severity each filter entry shows.
constexpr Severity FilterLevels[] = {Severity::Note, Severity::Warning, Severity::Error};

QTreeWidgetItem* FindingRow(const CheckFinding& finding)
{
    const QString page = finding.Page.isEmpty() ? QStringLiteral("(contents)") : finding.Page;
    auto* row = new QTreeWidgetItem({SeverityName(finding.Level), page, QString(),
                                     QStringLiteral("%1 (%2)").arg(finding.Reason, finding.Code), finding.Reference});
    if (finding.Line > 0)
        row->setData(LineColumn, Qt::DisplayRole, finding.Line);
    row->setData(LevelColumn, Qt::UserRole, int(finding.Level));
    // The raw name, not the shown text: for "(contents)" it is empty, and Choose then announces
    // nothing.
    row->setData(WhereColumn, Qt::UserRole, finding.Page);
    row->setToolTip(WhereColumn, page);
    row->setToolTip(ReasonColumn, finding.Reason);
    return row;
}

// The group must hold at least one finding, since the first one's reason speaks for all of them.
// Its entries are indexes into report.Findings, so both arguments must come from the same report.
QTreeWidgetItem* GroupRow(const CheckReport& report, const FindingGroup& group)
{
    const CheckFinding& first = report.Findings.at(size_t(group.Findings.front()));
    const QString count = QLocale(QLocale::English).toString(qlonglong(group.Findings.size()));
    const QString where = group.Target.isEmpty() ? QStringLiteral("%1 files").arg(count) : group.Target;
    const QString places = group.Target.isEmpty() ? QStringLiteral("%1 files").arg(count)
                                                  : QStringLiteral("linked from %1 places").arg(count);
    auto* row = new QTreeWidgetItem({SeverityName(group.Level), where, QString(),
                                     QStringLiteral("%1: %2 (%3)").arg(places, first.Reason, group.Code), QString()});
    // The line column holds the group's count here, again as a number, so sorting by it mixes
    // counts with the line numbers of single findings.
    row->setData(LineColumn, Qt::DisplayRole, int(group.Findings.size()));
    row->setData(LevelColumn, Qt::UserRole, int(group.Level));
    // A group of references leads to its target; a group of files to none.
    row->setData(WhereColumn, Qt::UserRole, group.Target.isEmpty() ? QString() : group.Target);
    row->setToolTip(WhereColumn, where);
    row->setToolTip(ReasonColumn, row->text(ReasonColumn));
    for (const int index : group.Findings)
        row->addChild(FindingRow(report.Findings.at(size_t(index))));
    return row;
}

}  // namespace

TProblemsDock::TProblemsDock(QWidget* parent) : QDockWidget(QStringLiteral("Problems"), parent)
{
    setObjectName(QStringLiteral("dockProblems"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    m_level = new QComboBox(body);
    m_level->setObjectName(QStringLiteral("cboProblemLevel"));
    m_level->addItems(
        {QStringLiteral("All problems"), QStringLiteral("Errors and warnings"), QStringLiteral("Errors only")});
    auto* label = new QLabel(QStringLiteral("&Show:"), body);
    label->setBuddy(m_level);
    bar->addWidget(label);
    bar->addWidget(m_level);
    bar->addStretch(1);
    layout->addLayout(bar);

    m_list = new QTreeWidget(body);
    m_list->setObjectName(QStringLiteral("lstProblems"));
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({QStringLiteral("Level"), QStringLiteral("Where"), QStringLiteral("Line"),
                             QStringLiteral("Problem"), QStringLiteral("Reference")});
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->header()->setStretchLastSection(true);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(-1, Qt::AscendingOrder);  // the report's order until a header is clicked
    m_list->setMinimumHeight(m_list->fontMetrics().height() * (ShownRows + 2));
    layout->addWidget(m_list, 1);
    setWidget(body);
    // The three signals cover a click on the row that is already current, activation such as by
    // Enter, and moves with the arrow keys. One click on another row can therefore announce its
    // page more than once.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { Choose(item); });
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { Choose(item); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { Choose(item); });
    connect(m_level, &QComboBox::currentIndexChanged, this, &TProblemsDock::ApplyFilter);
}

QSize TProblemsDock::sizeHint() const
{
    const QSize hint = QDockWidget::sizeHint();
    // Room for the list's rows plus six more text heights for what surrounds them: with a font 16
    // pixels high, 14 * 16 = 224 at least.
    return {hint.width(), std::max(hint.height(), m_list->fontMetrics().height() * (ShownRows + 6))};
}

void TProblemsDock::ShowReport(const CheckReport& report)
{
    // Sorting is off while the rows go in, so that they arrive in the report's order; turning it
    // on again below applies the column the author last clicked, if there is one.
    m_list->setSortingEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem*> rows;
    for (const FindingGroup& group : GroupFindings(report))
        rows << (group.Findings.size() == 1 ? FindingRow(report.Findings.at(size_t(group.Findings.front())))
                                            : GroupRow(report, group));
    m_list->addTopLevelItems(rows);
    m_list->setSortingEnabled(true);
    // Counts findings, not rows: a group of 40 and one single finding give "Problems (41)" above
    // two rows.
    setWindowTitle(QStringLiteral("Problems (%1)").arg(report.Findings.size()));
    // Fresh rows start visible, so the chosen filter has to be applied again after each fill.
    ApplyFilter();
    SizeColumns();
}

void TProblemsDock::Clear()
{
    ShowReport({});
}

// Level and line fit their text; a path takes at most its share of the
// width, elided in its middle, so the problem stays in sight.
void TProblemsDock::SizeColumns()
{
    m_list->resizeColumnToContents(LevelColumn);
    m_list->resizeColumnToContents(LineColumn);
    m_list->resizeColumnToContents(WhereColumn);
    // A viewport 1000 pixels wide allows the path 350; one of 400 counts as 600 and allows 210.
    const int widest = std::max(m_list->viewport()->width(), MinimumWidth) * PathShare / 100;
    if (m_list->columnWidth(WhereColumn) > widest)
        m_list->setColumnWidth(WhereColumn, widest);
    m_list->resizeColumnToContents(ReasonColumn);
    const int reasonWidest = std::max(m_list->viewport()->width(), MinimumWidth) * ReasonShare / 100;
    if (m_list->columnWidth(ReasonColumn) > reasonWidest)
        m_list->setColumnWidth(ReasonColumn, reasonWidest);
}

void TProblemsDock::ApplyFilter()
{
    // The combo box's entries and FilterLevels must stay in the same order. An index of -1, no
    // entry chosen, counts as the first and shows everything.
    const int lowest = int(FilterLevels[std::max(0, m_level->currentIndex())]);
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        // The comparison needs the Severity values to grow with severity. Only top-level rows are
        // tested: a group stands or falls by its own level, and its children go with it.
        item->setHidden(item->data(LevelColumn, Qt::UserRole).toInt() < lowest);
    }
}

void TProblemsDock::Choose(QTreeWidgetItem* item)
{
    // The item is null when the list loses its current row, as when it is emptied.
    const QString page = item ? item->data(WhereColumn, Qt::UserRole).toString() : QString();
    if (!page.isEmpty())
        emit PageChosen(page);
}

}  // namespace pw
