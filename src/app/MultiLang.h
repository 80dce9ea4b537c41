// TMultiLang: the language files: an index file naming the current language
// file, and that file, which maps interface texts to their translations. Also
// writes the translators' template into the current language file.
#pragma once

#include "app/Messages.h"
#include "base/IniFile.h"
#include "base/SysUtils.h"

#include <QString>
#include <QStringList>

namespace pw {

// Works on the main thread only. Nothing is saved on destruction.
class TMultiLang final : public TCustomLang {
public:
    // Reads the index file at `indexFilePath` and the language file its
    // [Language] Current names in the same folder; missing files read as
    // empty. `keyTable` holds "name=text" entries like DefaultMessages().
    // Throws Error when an existing file cannot be read.
    explicit TMultiLang(const QString& indexFilePath, QStringList keyTable = {});

    // The translation of the key's text from the key table (the key itself
    // when the table has no text for it), trimmed; the key unchanged when the
    // language file has no entry for that text.
    QString GetMsg(const QString& key) const override;

    // The entries of section "list" of the index file, "name=value", in file order.
    QStringList GetLanguageList() const;

    // Stores the file name part of `filePath` as the current language and
    // writes the index file; the open language file is not reloaded. Throws
    // Error when the index file cannot be written.
    void SetCurrentLanguage(const QString& filePath);

    // [Language] Current of the index file; empty when missing.
    QString GetCurrentLanguage() const;

    // Writes the translators' template: adds `formTexts` (name = trimmed
    // text, value = its translation, given as the untranslated text) and then
    // every text of the key table (name and value both the text) to section
    // "Language" of the language file, replacing entries of the same name in
    // place and appending new ones, and writes the file. Entries an INI line
    // cannot hold (see IniFile::CanHold) are left out. Throws Error when the
    // file cannot be written, as when no current language is set.
    void SaveTexts(const QList<KeyValue>& formTexts);

private:
    void AddTemplateEntry(const QString& name, const QString& value);

    QStringList m_keyTable;
    IniFile m_indexFile;
    IniFile m_languageFile;
};

}  // namespace pw
