// The built-in message table and the provider answering from it.
#include "text/Messages.h"

#include "Error.h"

namespace pw {

const QStringList& DefaultMessages()
{
    // Built on the first call, which C++ makes safe across threads, and kept until the program
    // ends, so the returned reference stays valid. Each entry is a key, "=" and the text.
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
        QStringLiteral("Complie_OK=The ebook is generated successfully, would you like open it for reading now?"),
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
    };
    return messages;
}

// Searches from the top and answers the first entry whose whole key matches, letter case ignored.
// For "rm_copy", the entry "RM_COPY=Copy" has its "=" at index 7, so the text starts at 8: "Copy".
QString MessageText(const QStringList& table, const QString& key)
{
    for (const QString& entry : table) {
        // Only the first "=" splits an entry, so a text may contain more of them. An entry without
        // one is passed over.
        const qsizetype equals = entry.indexOf(u'=');
        if (equals >= 0 && QStringView(entry).left(equals).compare(key, Qt::CaseInsensitive) == 0)
            return entry.mid(equals + 1);
    }
    // A missing key and a key with an empty text look the same to the caller.
    return {};
}

QString TDefaultLang::GetMsg(const QString& key) const
{
    QString text = MessageText(m_messages, key);
    // An entry whose text is empty therefore counts as missing too. An unknown key "foo" throws
    // "[foo]Msg not found!", so callers never get an empty text back.
    if (text.isEmpty())
        throw Error(u'[' + key + QStringLiteral("]Msg not found!"));
    return text;
}

}  // namespace pw
