// Search panel: query field, progress while indexing, result list.
#include "viewer/SearchPanel.h"

#include "Error.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace pw::viewer {

namespace {

constexpr int EntryRole = Qt::UserRole + 1;

}  // namespace

SearchPanel::SearchPanel(QString bookPath, QByteArray bookKey, QStringList entries, QWidget* parent)
    : QWidget(parent),
      m_bookPath(std::move(bookPath)),
      m_bookKey(std::move(bookKey)),
      m_entries(std::move(entries)),
      m_query(new QLineEdit(this)),
      m_progress(new QProgressBar(this)),
      m_status(new QLabel(this)),
      m_results(new QListWidget(this))
{
    setObjectName(QStringLiteral("searchPanel"));
    m_query->setObjectName(QStringLiteral("edtSearch"));
    m_query->setPlaceholderText(tr("Words to find"));
    m_query->setClearButtonEnabled(true);
    m_results->setObjectName(QStringLiteral("lstResults"));
    m_results->setWordWrap(true);
    m_results->setAlternatingRowColors(true);
    m_progress->hide();
    m_status->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_query);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addWidget(m_results, 1);
    connect(m_query, &QLineEdit::returnPressed, this, [this] { Search(m_query->text()); });
    connect(m_results, &QListWidget::itemActivated, this, &SearchPanel::Choose);
    connect(m_results, &QListWidget::itemClicked, this, &SearchPanel::Choose);
    connect(&m_watcher, &QFutureWatcher<std::optional<SearchIndex>>::finished, this, &SearchPanel::BuildFinished);
}

SearchPanel::~SearchPanel()
{
    m_stop->store(true);
    m_watcher.waitForFinished();
}

void SearchPanel::Search(const QString& query)
{
    m_query->setText(query);
    m_pendingQuery = query;
    if (m_index)
        ShowResults();
    else if (!m_watcher.isRunning())
        StartBuild();
}

void SearchPanel::StartBuild()
{
    m_progress->setRange(0, int(m_entries.size()));
    m_progress->setValue(0);
    m_progress->show();
    m_status->setText(tr("Preparing the search\u2026"));
    QProgressBar* progress = m_progress;  // outlives the worker: the destructor waits for it
    m_watcher.setFuture(QtConcurrent::run([path = m_bookPath, key = m_bookKey, entries = m_entries, stop = m_stop,
                                           progress]() -> std::optional<SearchIndex> {
        try {
            return SearchIndex::Build(path, key, entries, [&](int done, int) {
                QMetaObject::invokeMethod(progress, "setValue", Qt::QueuedConnection, Q_ARG(int, done));
                return !stop->load();
            });
        } catch (const Error&) {
            return SearchIndex();
        }
    }));
}

void SearchPanel::BuildFinished()
{
    m_progress->hide();
    m_index = m_watcher.result();
    if (!m_index)
        return;
    ShowResults();
}

void SearchPanel::ShowResults()
{
    m_results->clear();
    const QList<SearchHit> hits = m_index->Find(m_pendingQuery);
    for (const SearchHit& hit : hits) {
        auto* item = new QListWidgetItem(hit.Title + u'\n' + hit.Snippet, m_results);
        item->setData(EntryRole, hit.Entry);
        item->setToolTip(hit.Entry);
        QFont font = item->font();
        font.setBold(hit.InTitle);
        item->setFont(font);
    }
    m_status->setText(hits.isEmpty() ? tr("Nothing found.") : tr("%n page(s) found.", nullptr, int(hits.size())));
    emit ResultsShown(int(hits.size()));
}

void SearchPanel::Choose(QListWidgetItem* item)
{
    if (item)
        emit OpenResult(item->data(EntryRole).toString(), m_pendingQuery);
}

}  // namespace pw::viewer
