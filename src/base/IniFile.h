// An INI file held in memory that keeps the order of its sections and
// entries, for the language files.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace pw {

// Lines "[section]" open a section, lines "name=value" are entries (the first
// "=" separates; name and value lose surrounding blanks); lines starting with
// ";", empty lines, other lines and lines before the first section are
// ignored. Section and entry names match without regard to letter case; a
// section written twice is read as one. Files are UTF-8 (a byte-order mark is
// skipped; a NUL character ends the text). Section names are the caller's
// own plain words. Not thread-safe; one owner at a time.
class IniFile {
public:
    // Reads the file; a path that is not an existing file gives an empty
    // document. Throws Error when an existing file cannot be read.
    explicit IniFile(QString fileName);
    // A document read from `content` as if it were the file's bytes; the
    // file is not read, and written only by UpdateFile. Never throws.
    IniFile(QString fileName, QByteArrayView content);

    const QString& FileName() const { return m_fileName; }

    // The value of the first entry `name` in `section`, or `defaultValue`
    // when there is no such entry (an entry with an empty value answers "").
    QString ReadString(const QString& section, const QString& name, const QString& defaultValue = {}) const;

    // The entries of `section` as "name=value" in file order; empty when the
    // section is missing.
    QStringList ReadSectionValues(const QString& section) const;

    // True when the line name "=" value reads back as the same entry: the name
    // has no "=", no line break and no surrounding blanks, the value no line
    // break, and the line is neither a comment nor a section line.
    static bool CanHold(const QString& name, const QString& value);

    // Replaces the value of the first entry `name` of `section` in place, or
    // appends the entry at the end of the section; a missing section is
    // appended at the end. Changes memory only. Throws Error when !CanHold.
    void WriteString(const QString& section, const QString& name, const QString& value);

    // Writes the whole document to FileName(): each section line, its entries
    // and an empty line, ended by LF. The old file is replaced only when the
    // new one is complete. Throws Error when the file cannot be written.
    void UpdateFile() const;

private:
    struct Entry {
        QString name;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };

    void Parse(QByteArrayView content);
    qsizetype SectionIndex(const QString& name) const;
    const Section* FindSection(const QString& name) const;
    Section& SectionForWriting(const QString& name);

    QString m_fileName;
    QList<Section> m_sections;
};

}  // namespace pw
