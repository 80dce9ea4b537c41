// Translations from the language files and the translators' template.
#include "app/MultiLang.h"

#include <QFileInfo>

namespace pw {

namespace {

const QString LanguageSection = QStringLiteral("Language");
const QString ListSection = QStringLiteral("list");
const QString CurrentEntry = QStringLiteral("Current");

// The language file lies beside the index file. Only the file name part of
// Current counts, so the index cannot point outside the languages folder;
// without a current language the path is the folder itself, which cannot be
// written.
QString LanguageFilePath(const QString& indexFilePath, const QString& currentLanguage)
{
    return QFileInfo(indexFilePath).absolutePath() + u'/' + QFileInfo(currentLanguage).fileName();
}

}  // namespace

TMultiLang::TMultiLang(const QString& indexFilePath, QStringList keyTable)
    : m_keyTable(std::move(keyTable)), m_indexFile(indexFilePath),
      m_languageFile(LanguageFilePath(indexFilePath, GetCurrentLanguage()))
{}

QString TMultiLang::GetMsg(const QString& key) const
{
    const QString text = MessageText(m_keyTable, key);
    const QString untranslated = TrimBlanks(text.isEmpty() ? key : text);
    return m_languageFile.ReadString(LanguageSection, untranslated, key);
}

QStringList TMultiLang::GetLanguageList() const
{
    return m_indexFile.ReadSectionValues(ListSection);
}

void TMultiLang::SetCurrentLanguage(const QString& filePath)
{
    m_indexFile.WriteString(LanguageSection, CurrentEntry, QFileInfo(filePath).fileName());
    m_indexFile.UpdateFile();
}

QString TMultiLang::GetCurrentLanguage() const
{
    return m_indexFile.ReadString(LanguageSection, CurrentEntry);
}

void TMultiLang::SaveTexts(const QList<KeyValue>& formTexts)
{
    for (const KeyValue& text : formTexts)
        AddTemplateEntry(text.name, text.value);
    for (const QString& entry : m_keyTable) {
        const qsizetype equals = entry.indexOf(u'=');
        if (equals >= 0)
            AddTemplateEntry(entry.mid(equals + 1), entry.mid(equals + 1));
    }
    m_languageFile.UpdateFile();
}

void TMultiLang::AddTemplateEntry(const QString& name, const QString& value)
{
    if (IniFile::CanHold(name, value))
        m_languageFile.WriteString(LanguageSection, name, value);
}

}  // namespace pw
