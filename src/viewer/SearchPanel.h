// The reader's full-text search in the side panel. The index is built on
// first use on a worker thread, with its progress shown.
#pragma once

#include "viewer/SearchIndex.h"

#include <QFutureWatcher>
#include <QWidget>
#include <atomic>
#include <memory>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QLabel;

namespace pw::viewer {

class SearchPanel final : public QWidget {
    Q_OBJECT
public:
    // The book at `bookPath` is read by a reader of the panel's own, on the
    // worker thread, so the GUI thread's reader is never shared.
    SearchPanel(QString bookPath, QByteArray bookKey, QStringList entries, QWidget* parent = nullptr);
    // Stops a running build and waits for it.
    ~SearchPanel() override;

    QLineEdit* QueryEdit() const { return m_query; }
    QListWidget* Results() const { return m_results; }
    // Runs the query now, building the index first when needed.
    void Search(const QString& query);

signals:
    // A result was chosen: open the page and highlight `query` in it.
    void OpenResult(const QString& entryName, const QString& query);
    // The index is built and the query shown (also when nothing was found).
    void ResultsShown(int count);

private:
    void StartBuild();
    void BuildFinished();
    void ShowResults();
    void Choose(QListWidgetItem* item);

    QString m_bookPath;
    QByteArray m_bookKey;
    QStringList m_entries;
    QLineEdit* m_query;
    QProgressBar* m_progress;
    QLabel* m_status;
    QListWidget* m_results;
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    QFutureWatcher<std::optional<SearchIndex>> m_watcher;
    std::optional<SearchIndex> m_index;
    QString m_pendingQuery;
};

}  // namespace pw::viewer
