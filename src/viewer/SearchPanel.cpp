// Search panel: query field, progress while indexing, results with their
// snippets drawn as wrapped rich text.
#include "viewer/SearchPanel.h"

#include "Error.h"
#include "container/BookReader.h"
#include "container/BookSearchIndex.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace pw::viewer {

namespace {

// Searches the book from a query field and lists the hits. LoadSearch runs on a worker thread, and
// m_watcher brings its result to LoadFinished on the panel's own thread. The constructor asks for
// the stored index; a build starts from RunQuery when a query finds no index loaded. A query that
// comes too early sets m_queryWaiting and is run by LoadFinished. ShowResults puts path, HTML and
// highlight into each item under the roles here, for the delegate to paint and Choose to open.
constexpr int EntryRole = Qt::UserRole + 1;
constexpr int HtmlRole = Qt::UserRole + 2;
constexpr int HighlightRole = Qt::UserRole + 3;

// Search strings are UTF-8 and marks count bytes, so a piece is cut out first and converted
// afterwards.
QString Utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The snippet as HTML, its marks in the palette's highlight.
QString SnippetHtml(const SearchHit& hit, const QPalette& palette)
{
    const QString open = QStringLiteral("<span style=\"background-color:%1;color:%2\">")
                             .arg(palette.color(QPalette::Highlight).name(),
                                  palette.color(QPalette::HighlightedText).name());
    QString html;
    std::size_t at = 0;
    const std::string_view snippet = hit.snippet;
    // Marks must be in order and must not overlap, as "at" is the end of the last one and the
    // subtraction is unsigned. In "red fox ran" a mark at 4 of length 3 yields "red ", the marked
    // "fox" and " ran".
    for (const SnippetMark& mark : hit.marks) {
        // Each piece is escaped by itself: page text can't act as markup, and the byte offsets
        // still fit the unescaped snippet.
        html += Utf8(snippet.substr(at, mark.offset - at)).toHtmlEscaped();
        html += open + Utf8(snippet.substr(mark.offset, mark.length)).toHtmlEscaped() + QStringLiteral("</span>");
        at = mark.offset + mark.length;
    }
    return html + Utf8(snippet.substr(at)).toHtmlEscaped();
}

// Draws an item's HTML wrapped to the list's width.
class ResultDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style first draws the item without text, for background and selection, and the document
    // goes on top.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
        QTextDocument document;
        Prepare(document, index, option.rect.width());
        QAbstractTextDocumentLayout::PaintContext context;
        const bool selected = option.state & QStyle::State_Selected;
        // The document doesn't know the item's state, so the text colour for a selected row is
        // passed in by hand.
        context.palette.setColor(QPalette::Text,
                                 option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->save();
        // The document draws from the origin, so the painter is moved to the item; save and
        // restore keep the shift from the next items.
        painter->translate(option.rect.topLeft());
        document.documentLayout()->draw(painter, context);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        QTextDocument document;
        // The height depends on where lines wrap, so it is measured at the list's visible width.
        Prepare(document, index, view ? view->viewport()->width() : option.rect.width());
        return {int(document.idealWidth()), int(document.size().height())};
    }

private:
    // Shared by painting and measuring: with a different margin or width in one of them, lines
    // would wrap differently and text could be cut off.
    static void Prepare(QTextDocument& document, const QModelIndex& index, int width)
    {
        document.setDocumentMargin(4);
        document.setHtml(index.data(HtmlRole).toString());
        document.setTextWidth(std::max(width, 40));
    }
};

// Runs on the worker with a reader of its own. An Error is turned into the result's problem text,
// so LoadFinished can show it instead of having it thrown at result().
LoadedSearch LoadSearch(const QString& path, const QByteArray& key, bool build,
                        const std::shared_ptr<std::atomic<bool>>& stop, QProgressBar* progress)
{
    LoadedSearch loaded;
    loaded.built = build;
    try {
        BookReader reader(path, key);
        if (!build) {
            loaded.search = LoadStoredSearch(reader);
            return loaded;
        }
        loaded.search = BuildBookSearch(reader, [&](int done, int total) {
            // Widgets may be touched on their own thread alone, so the update is queued to the
            // progress bar's thread.
            QMetaObject::invokeMethod(
                progress,
                [progress, done, total] {
                    progress->setRange(0, total);
                    progress->setValue(done);
                },
                Qt::QueuedConnection);
            // A stop request takes effect at the next progress report, not at once.
            return !stop->load();
        });
    } catch (const Error& error) {
        loaded.problem = error.message();
    }
    return loaded;
}

}  // namespace

SearchPanel::SearchPanel(QString bookPath, QByteArray bookKey, const TCustomLang& messages, QWidget* parent)
    : QWidget(parent), m_bookPath(std::move(bookPath)), m_bookKey(std::move(bookKey)), m_messages(messages),
      m_query(new QLineEdit(this)), m_progress(new QProgressBar(this)), m_status(new QLabel(this)),
      m_results(new QListWidget(this)), m_suggested(new QStringListModel(this)),
      m_suggestions(new QCompleter(m_suggested, this))
{
    setObjectName(QStringLiteral("searchPanel"));
    m_query->setObjectName(QStringLiteral("edtSearch"));
    m_query->setPlaceholderText(Text("VW_SEARCH_PLACEHOLDER"));
    m_query->setClearButtonEnabled(true);
    m_status->setObjectName(QStringLiteral("lblSearchStatus"));
    m_results->setObjectName(QStringLiteral("lstResults"));
    m_results->setItemDelegate(new ResultDelegate(m_results));
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_results->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lays the items out again when the panel's width changes, since their wrapping and height
    // depend on it.
    m_results->setResizeMode(QListView::Adjust);
    m_results->setAlternatingRowColors(true);
    m_progress->hide();
    m_status->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_query);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addWidget(m_results, 1);
    // Each keystroke restarts the timer, so the query runs once after a pause in typing.
    m_typing.setSingleShot(true);
    m_typing.setInterval(TypingPauseMs);
    connect(&m_typing, &QTimer::timeout, this, &SearchPanel::RunQuery);
    // Suggest has already picked the titles; the completer must show them as they are and not
    // filter them again by prefix.
    m_suggestions->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_suggestions->setCaseSensitivity(Qt::CaseInsensitive);
    m_query->setCompleter(m_suggestions);
    // textEdited reports typing but not setText, so Search neither starts the timer nor asks for
    // suggestions.
    connect(m_query, &QLineEdit::textEdited, this, [this](const QString& typed) {
        Suggest(typed);
        m_typing.start();
    });
    connect(m_suggestions, qOverload<const QString&>(&QCompleter::activated), this, &SearchPanel::OpenSuggestion);
    connect(m_query, &QLineEdit::returnPressed, this, &SearchPanel::RunQuery);
    connect(m_results, &QListWidget::itemActivated, this, &SearchPanel::Choose);
    connect(m_results, &QListWidget::itemClicked, this, &SearchPanel::Choose);
    // Connected before StartLoad sets the future, so the end of a quick load can't be missed.
    connect(&m_watcher, &QFutureWatcher<LoadedSearch>::finished, this, &SearchPanel::LoadFinished);
    StartLoad(false);
}

SearchPanel::~SearchPanel()
{
    // The flag is set before the wait, or closing the panel could last as long as a whole build.
    m_stop->store(true);
    m_watcher.waitForFinished();
}

void SearchPanel::Search(const QString& query)
{
    m_query->setText(query);
    RunQuery();
}

// Callers make sure no load is running: the constructor starts the first, and RunQuery returns
// early while one is under way.
void SearchPanel::StartLoad(bool build)
{
    if (build) {
        // An empty range shows a busy bar until the first report brings the total.
        m_progress->setRange(0, 0);
        m_progress->show();
        m_status->setText(Text("VW_SEARCH_PREPARING") + u'\u2026');
    }
    QProgressBar* progress = m_progress;  // outlives the worker: the destructor waits for it
    m_watcher.setFuture(QtConcurrent::run(LoadSearch, m_bookPath, m_bookKey, build, m_stop, progress));
}

void SearchPanel::LoadFinished()
{
    m_progress->hide();
    m_loaded = m_watcher.result();
    // An empty problem text also clears the "preparing" message.
    m_status->setText(m_loaded.problem);
    // After a stored load that found no index, this call is what starts the build for the waiting
    // query.
    if (m_queryWaiting)
        RunQuery();
}

void SearchPanel::RunQuery()
{
    // Return may be pressed while the typing timer is pending; stopping it keeps the same query
    // from running twice.
    m_typing.stop();
    m_queryWaiting = m_watcher.isRunning() || !m_loaded.search;
    if (m_watcher.isRunning())
        return;
    // "built" marks that a build has been tried. After a failed one the search is still empty, and
    // without this test each query would start another.
    if (!m_loaded.search && !m_loaded.built) {
        StartLoad(true);  // a book without a stored index, or with a damaged one
        return;
    }
    // The field is read at this point, so a query that waited uses the text as it stands now.
    const std::string query = m_query->text().toStdString();
    ShowResults(m_loaded.search ? m_loaded.search->Find(query, SearchHitsShown) : SearchResults());
}

// With no index loaded the list is emptied, so titles from earlier typing don't linger.
void SearchPanel::Suggest(const QString& typed)
{
    QStringList titles;
    m_suggestedPaths.clear();
    if (m_loaded.search) {
        for (const SearchSuggestion& suggestion : m_loaded.search->Suggest(typed.toStdString(), SuggestionsShown)) {
            const QString title = Utf8(suggestion.title);
            titles << title;
            m_suggestedPaths.insert(title, Utf8(suggestion.path));
        }
    }
    m_suggested->setStringList(titles);
}

void SearchPanel::OpenSuggestion(const QString& title)
{
    // The completer passes back the title alone, so the path comes from the map filled by Suggest;
    // an unknown title is ignored. The highlight is empty because the page was picked by title.
    if (const auto path = m_suggestedPaths.constFind(title); path != m_suggestedPaths.constEnd())
        emit OpenResult(*path, QString());
}

void SearchPanel::ShowResults(const SearchResults& results)
{
    m_queryWaiting = false;
    m_results->clear();
    for (const SearchHit& hit : results.hits) {
        auto* item = new QListWidgetItem(m_results);
        const QString title = Utf8(hit.title);
        // ResultDelegate clears this text before painting; it stays available as the item's plain
        // text.
        item->setText(title + u'\n' + Utf8(hit.snippet));
        // Both values go in with one arg call, so a "%2" inside a page title is not taken for a
        // placeholder.
        item->setData(HtmlRole,
                      QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), SnippetHtml(hit, palette())));
        item->setData(EntryRole, Utf8(hit.path));
        // The first marked piece is kept as the highlight for opening the page; a hit without
        // marks leaves the role unset, and Choose falls back to the query.
        if (!hit.marks.empty())
            item->setData(HighlightRole,
                          Utf8(std::string_view(hit.snippet).substr(hit.marks[0].offset, hit.marks[0].length)));
        item->setToolTip(Utf8(hit.path));
    }
    const int shown = int(results.hits.size());
    // The order matters: a capped total can also exceed the hits listed, so it is tested before
    // that case. With 120 found and 50 listed, the message gets 120 and then 50.
    if (m_query->text().trimmed().isEmpty())
        m_status->clear();
    else if (results.total == 0)
        m_status->setText(Text("VW_SEARCH_NONE"));
    else if (results.totalCapped)
        m_status->setText(Text("VW_SEARCH_CAPPED").arg(results.total));
    else if (results.total > results.hits.size())
        m_status->setText(Text("VW_SEARCH_BEST").arg(results.total).arg(shown));
    else
        m_status->setText(Text("VW_SEARCH_SOME").arg(shown));
    emit ResultsShown(shown);
}

void SearchPanel::Choose(QListWidgetItem* item)
{
    if (!item)
        return;
    QString highlight = item->data(HighlightRole).toString();
    // Falls back to the query's first word without quotes: "red fox" in quotes gives red. text()
    // returns a copy, so the field keeps its quotes.
    if (highlight.isEmpty())
        highlight = m_query->text().remove(u'"').section(u' ', 0, 0, QString::SectionSkipEmpty);
    emit OpenResult(item->data(EntryRole).toString(), highlight);
}

}  // namespace pw::viewer
