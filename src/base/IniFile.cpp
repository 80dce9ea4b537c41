// Reading and writing order-keeping INI files.
#include "base/IniFile.h"

#include "Error.h"
#include "base/SysUtils.h"
#include "base/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace pw {

namespace {

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// A trimmed line "[name]" names a section.
std::optional<QString> SectionName(const QString& line)
{
    if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']'))
        return TrimBlanks(line.mid(1, line.size() - 2));
    return std::nullopt;
}

}  // namespace

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName))
{
    // Tested before opening, so that a missing file or a folder leaves the document empty instead
    // of ending in the throw below.
    if (!QFileInfo(m_fileName).isFile())
        return;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read \"%1\": %2").arg(m_fileName, file.errorString()));
    Parse(file.readAll());
}

IniFile::IniFile(QString fileName, QByteArrayView content) : m_fileName(std::move(fileName))
{
    Parse(content);
}

void IniFile::Parse(QByteArrayView content)
{
    QString text = QString::fromUtf8(content);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Null until the first section line, which is how earlier entries get dropped. It points into
    // m_sections, where an append can move the elements, so it is set anew after each
    // SectionForWriting call.
    Section* current = nullptr;
    for (const QString& rawLine : Explode(text, {})) {
        const QString line = TrimBlanks(rawLine);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // Tested before the search for "=", so "[a=b]" opens a section named "a=b" and is no
        // entry. CanHold relies on this order.
        if (const auto name = SectionName(line)) {
            current = &SectionForWriting(*name);
            continue;
        }
        // The first "=" separates: "a=b=c" gives name "a" and value "b=c". A repeated name is
        // appended again, and ReadString then answers the earlier one.
        const qsizetype equals = line.indexOf(u'=');
        if (current && equals >= 0)
            current->entries.append({TrimBlanks(line.left(equals)), TrimBlanks(line.mid(equals + 1))});
    }
}

qsizetype IniFile::SectionIndex(const QString& name) const
{
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        if (SameName(m_sections[i].name, name))
            return i;
    return -1;
}

const IniFile::Section* IniFile::FindSection(const QString& name) const
{
    const qsizetype index = SectionIndex(name);
    return index >= 0 ? &m_sections[index] : nullptr;
}

// Finds the section or appends an empty one. The reference holds only until m_sections next grows,
// so use it before asking for another section.
IniFile::Section& IniFile::SectionForWriting(const QString& name)
{
    const qsizetype index = SectionIndex(name);
    if (index >= 0)
        return m_sections[index];
    m_sections.append({name, {}});
    return m_sections.last();
}

QString IniFile::ReadString(const QString& section, const QString& name, const QString& defaultValue) const
{
    if (const Section* found = FindSection(section))
        for (const Entry& entry : found->entries)
            if (SameName(entry.name, name))
                return entry.value;
    return defaultValue;
}

QStringList IniFile::ReadSectionValues(const QString& section) const
{
    QStringList lines;
    if (const Section* found = FindSection(section))
        for (const Entry& entry : found->entries)
            lines.append(entry.name + u'=' + entry.value);
    return lines;
}

bool IniFile::CanHold(const QString& name, const QString& value)
{
    // Tests the line as UpdateFile would write it. Name "[a" with value "b]" is refused, because
    // "[a=b]" would read back as a section. A "=" in the value does no harm, since the name has
    // none and the first one separates.
    const QString line = name + u'=' + value;
    return !name.contains(u'=') && !HasLineBreak(line) && TrimBlanks(name) == name && !line.startsWith(u';')
           && !SectionName(TrimBlanks(line));
}

void IniFile::WriteString(const QString& section, const QString& name, const QString& value)
{
    // Checked before SectionForWriting, so a refused entry does not leave a new empty section
    // behind.
    if (!CanHold(name, value))
        throw Error(QStringLiteral("\"%1\" cannot be stored as an entry of \"%2\"").arg(name, m_fileName));
    Section& target = SectionForWriting(section);
    for (Entry& entry : target.entries) {
        if (SameName(entry.name, name)) {
            // Only the value changes: the name keeps its stored letter case, and later entries of
            // the same name stay as they are.
            entry.value = value;
            return;
        }
    }
    target.entries.append({name, value});
}

// Writes what Parse kept, so comments and other ignored lines of the file that was read are gone
// after a save.
void IniFile::UpdateFile() const
{
    QString text;
    for (const Section& section : m_sections) {
        text += u'[' + section.name + QStringLiteral("]\n");
        for (const Entry& entry : section.entries)
            text += entry.name + u'=' + entry.value + u'\n';
        text += u'\n';
    }
    WriteWholeFile(m_fileName, text.toUtf8());
}

}  // namespace pw
