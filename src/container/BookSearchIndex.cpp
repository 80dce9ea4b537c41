// Loading a book's search index, or building one from its pages.
#include "container/BookSearchIndex.h"

#include "Error.h"
#include "container/BookReader.h"
#include "text/SearchText.h"

namespace pw {

namespace {

std::unique_ptr<BookSearch> Loaded(std::vector<std::uint8_t> bytes, const QString& bookPath)
{
    std::string error;
    std::unique_ptr<BookSearch> search = BookSearch::Load(std::move(bytes), error);
    if (!search)
        throw Error(QStringLiteral("%1: %2").arg(bookPath, QString::fromStdString(error)));
    return search;
}

}  // namespace

void AddSearchText(SearchIndexWriter& writer, const QString& entryName, const PageText& text)
{
    const auto view = [](const QByteArray& bytes) { return std::string_view(bytes.constData(), size_t(bytes.size())); };
    writer.AddPage(entryName.toStdString(), view(text.Title), view(text.Body));
}

std::unique_ptr<BookSearch> LoadStoredSearch(BookReader& reader)
{
    std::optional<std::vector<std::uint8_t>> stored = reader.ReadSearchIndex();
    if (!stored)
        return nullptr;
    return Loaded(std::move(*stored), reader.Path());
}

std::unique_ptr<BookSearch> OpenBookSearch(BookReader& reader, const IndexProgress& progress)
{
    std::unique_ptr<BookSearch> stored = LoadStoredSearch(reader);
    return stored ? std::move(stored) : BuildBookSearch(reader, progress);
}

std::unique_ptr<BookSearch> BuildBookSearch(BookReader& reader, const IndexProgress& progress)
{
    QStringList searched;
    for (const TResEntry& entry : reader.Entries()) {
        if (BookReader::IsSearched(entry))
            searched << entry.Name;
    }
    SearchIndexWriter writer;
    for (qsizetype i = 0; i < searched.size(); ++i) {
        if (!progress(int(i), int(searched.size())))
            return nullptr;
        try {
            if (const std::optional<PageText> text = SearchTextOf(searched[i], reader.ReadPackedFile(searched[i])))
                AddSearchText(writer, searched[i], *text);
        } catch (const Error&) {
            // A damaged page is left out of the search; showing it says why.
        }
    }
    if (!progress(int(searched.size()), int(searched.size())))
        return nullptr;
    return Loaded(std::move(writer).Bytes(), reader.Path());
}

}  // namespace pw
