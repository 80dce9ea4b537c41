// The built-in message table and the provider answering from it.
#include "app/Messages.h"

#include "Error.h"

namespace pw {

// Holds the built-in texts as "name=text" entries and finds them by name. MessageText scans a
// table from the top and returns what follows the first equals sign; TDefaultLang::GetMsg runs
// that scan over the table it was given and turns an empty answer into an Error. Names are matched
// only at run time, so renaming an entry still compiles and shows up as a throw when code asks for
// the old name.
const QStringList& DefaultMessages()
{
    // Names must differ by more than letter case, since the first match wins: an added "Search="
    // entry below "search=" would never be reached. Marks such as $version, %1 and %L1 are stored
    // as plain text and come back unfilled, so a changed text has to keep the marks its caller
    // replaces.
    static const QStringList messages = {
        QStringLiteral("MSG_PAGE_TOC=TOC"),
        QStringLiteral("MSG_PAGE_MARK=Bookmark"),
        QStringLiteral("MSG_PAGE_SEARCH=Search"),
        QStringLiteral("MSG_BOOK_SN=eBook ID"),
        QStringLiteral("MSG_BOOK_ABOUT=About"),
        QStringLiteral("bkAuthorName=Author"),
        QStringLiteral("bkHomePage=Website"),
        QStringLiteral("bkeMail=eMail"),
        QStringLiteral("bkCopyRight=Copyright"),
        QStringLiteral("bkCaption=Information"),
        QStringLiteral("bkBuildTime=Build Time"),
        QStringLiteral("Save1=Saving..."),
        QStringLiteral("Compile1=Initializing..."),
        QStringLiteral("Compile2=File Writing..."),
        QStringLiteral("Compile3=Finishing..."),
        QStringLiteral("RM_COPY=Copy"),
        QStringLiteral("RM_PRINT=Print"),
        QStringLiteral("RM_VIEW_SRC=View Source"),
        QStringLiteral("RM_CODE=Encoding"),
        QStringLiteral("mkWebSite=Website"),
        QStringLiteral("mksupport=Support"),
        QStringLiteral("NewVersionFound=Newer version ($version) was found, do you want to download?"),
        QStringLiteral("note=Notice"),
        QStringLiteral("Save_Project=The project has changed. Do you want to save the changes?"),
        QStringLiteral("Complie_OK=The book was compiled. Open it now?"),
        QStringLiteral("bkPassCancel=Cancel"),
        QStringLiteral("ChooseRoot=Choose The Root Folder"),
        QStringLiteral("ebook=eBook"),
        QStringLiteral("NewDoc=New Document"),
        QStringLiteral("source=Source"),
        QStringLiteral("search=Search"),
        QStringLiteral("include=Include"),
        QStringLiteral("toc=TOC"),
        QStringLiteral("path=Path"),
        QStringLiteral("MsgIcon=Icon file larger than 2048 bytes is not supported."),
        // The book viewer's window.
        QStringLiteral("VW_MENU_BOOK=&Book"),
        QStringLiteral("VW_MENU_EDIT=&Edit"),
        QStringLiteral("VW_MENU_VIEW=&View"),
        QStringLiteral("VW_MENU_GO=&Go"),
        QStringLiteral("VW_MENU_HELP=&Help"),
        QStringLiteral("VW_NAVIGATION=Navigation"),
        QStringLiteral("VW_BACK=Back"),
        QStringLiteral("VW_FORWARD=Forward"),
        QStringLiteral("VW_HOME=Home"),
        QStringLiteral("VW_RELOAD=Reload"),
        QStringLiteral("VW_SIDE_PANEL=Side Panel"),
        QStringLiteral("VW_ZOOM_IN=Zoom In"),
        QStringLiteral("VW_ZOOM_OUT=Zoom Out"),
        QStringLiteral("VW_ACTUAL_SIZE=Actual Size"),
        QStringLiteral("VW_FULL_SCREEN=Full Screen"),
        QStringLiteral("VW_PAGE_COLOURS=Page Colours"),
        QStringLiteral("VW_COLOURS_ORIGINAL=Original"),
        QStringLiteral("VW_COLOURS_DARK=Dark"),
        QStringLiteral("VW_COLOURS_SEPIA=Sepia"),
        QStringLiteral("VW_ENCODING_AUTO=Automatic"),
        QStringLiteral("VW_SELECT_ALL=Select All"),
        QStringLiteral("VW_FIND_IN_PAGE=Find in Page"),
        QStringLiteral("VW_FIND_PREVIOUS=Previous (Shift+Enter)"),
        QStringLiteral("VW_FIND_NEXT=Next (Enter)"),
        QStringLiteral("VW_FIND_CLOSE=Close (Esc)"),
        QStringLiteral("VW_FIND_NONE=not found"),
        QStringLiteral("VW_FIND_COUNT=%1 of %2"),
        QStringLiteral("VW_ADD_BOOKMARK=Add Bookmark"),
        QStringLiteral("VW_PRINT_PDF=Print to PDF"),
        QStringLiteral("VW_PDF_FILES=PDF files (*.pdf)"),
        QStringLiteral("VW_QUIT=Quit"),
        QStringLiteral("VW_NOT_RESPONDING=This page is not responding."),
        QStringLiteral("VW_STOP_PAGE=Stop Page"),
        QStringLiteral("VW_PAGE_STOPPED=The page was stopped."),
        QStringLiteral("VW_PAGE_CRASHED=This page stopped working."),
        QStringLiteral("VW_STOP_DIALOGS=Stop this page's dialogs"),
        QStringLiteral("VW_HANDED_OUT=Handed to the desktop: %1"),
        QStringLiteral("VW_SAVE_FILE=Save File"),
        QStringLiteral("VW_SAVED=Saved %1"),
        QStringLiteral("VW_NOT_SAVED=Not saved: %1"),
        QStringLiteral("VW_BOOKMARK_REMOVE=Remove"),
        QStringLiteral("VW_BOOKMARK_RENAME=Rename"),
        QStringLiteral("VW_BOOKMARK_RENAME_TITLE=Rename Bookmark"),
        QStringLiteral("VW_BOOKMARK_NAME=Name:"),
        QStringLiteral("VW_SEARCH_PLACEHOLDER=Words to find"),
        QStringLiteral("VW_SEARCH_PREPARING=Preparing the search"),
        QStringLiteral("VW_SEARCH_NONE=Nothing found."),
        QStringLiteral("VW_SEARCH_SOME=%L1 page(s) found."),
        QStringLiteral("VW_SEARCH_CAPPED=%L1+ pages found."),
        QStringLiteral("VW_SEARCH_BEST=%L1 pages found; the best %L2 are shown."),
    };
    return messages;
}

// An empty result has two causes, a missing name or an entry with nothing after its equals sign,
// and the caller cannot tell them apart.
QString MessageText(const QStringList& table, const QString& key)
{
    for (const QString& entry : table) {
        // Only the first equals sign splits the entry, so a text may contain more of them: "a=b=c"
        // has the name "a" and the text "b=c".
        const qsizetype equals = entry.indexOf(u'=');
        // The index test comes first because left() must not get the -1 of an entry without an
        // equals sign; such an entry is skipped. For key "SEARCH", the entry "search=Search" has
        // its sign at 6, the six characters before it match, and the text is taken from 7.
        if (equals >= 0 && QStringView(entry).left(equals).compare(key, Qt::CaseInsensitive) == 0)
            return entry.mid(equals + 1);
    }
    return {};
}

// Looks only in the provider's own table: a key missing there throws even if DefaultMessages() has
// it.
QString TDefaultLang::GetMsg(const QString& key) const
{
    QString text = MessageText(m_messages, key);
    // The key is quoted as the caller spelled it, which helps to find the call that asked for it.
    if (text.isEmpty())
        throw Error(u'[' + key + QStringLiteral("]Msg not found!"));
    return text;
}

}  // namespace pw
