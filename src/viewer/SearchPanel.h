// The reader's full-text search in the side panel: the book's stored index,
// read when the panel opens, or, for a book without one, an index built from
// its pages on first use, with its progress shown. Results follow the typing.
#pragma once

#include "app/Messages.h"
#include "format/BookSearch.h"

#include <QFutureWatcher>
#include <QHash>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QLabel;
class QCompleter;
class QStringListModel;

namespace pw::viewer {

// Pages shown for one query; the count above them says how many matched.
inline constexpr std::size_t SearchHitsShown = 500;
// Titles offered while the reader types.
inline constexpr std::size_t SuggestionsShown = 8;
// Quiet time after a key before the query runs.
inline constexpr int TypingPauseMs = 250;

// A search opened on a worker thread: the engine, or why there is none.
struct LoadedSearch {
    std::shared_ptr<const BookSearch> search;
    QString problem;  // a damaged index or book, for the reader
    bool built = false;  // built from the pages (or tried to)
};

class SearchPanel final : public QWidget {
    Q_OBJECT
public:
    // The book at `bookPath` is read by a reader of the panel's own, on a
    // worker thread, so the GUI thread's reader is never shared. Starts
    // reading the stored index at once. The messages are borrowed and must
    // outlive the panel.
    SearchPanel(QString bookPath, QByteArray bookKey, const TCustomLang& messages, QWidget* parent = nullptr);
    // Stops a running build and waits for it.
    ~SearchPanel() override;

    QLineEdit* QueryEdit() const { return m_query; }
    QListWidget* Results() const { return m_results; }
    // The titles offered while the reader types.
    QCompleter* Suggestions() const { return m_suggestions; }
    QLabel* Status() const { return m_status; }
    // Shows `query` and runs it now, building an index first when needed.
    void Search(const QString& query);

signals:
    // A result was chosen: open the page and highlight `text` in it (the
    // text of the first match shown, else the first word of the query).
    void OpenResult(const QString& entryName, const QString& text);
    // The query's results are shown (also when nothing was found).
    void ResultsShown(int count);

private:
    void StartLoad(bool build);
    void LoadFinished();
    void RunQuery();
    void Suggest(const QString& typed);
    void OpenSuggestion(const QString& title);
    void ShowResults(const SearchResults& results);
    void Choose(QListWidgetItem* item);
    QString Text(const char* key) const { return m_messages.GetMsg(QString::fromLatin1(key)); }

    QString m_bookPath;
    QByteArray m_bookKey;
    const TCustomLang& m_messages;
    QLineEdit* m_query;
    QProgressBar* m_progress;
    QLabel* m_status;
    QListWidget* m_results;
    QStringListModel* m_suggested;
    QCompleter* m_suggestions;
    QHash<QString, QString> m_suggestedPaths;  // entry name by title shown
    QTimer m_typing;
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    QFutureWatcher<LoadedSearch> m_watcher;
    LoadedSearch m_loaded;
    bool m_queryWaiting = false;
};

}  // namespace pw::viewer
