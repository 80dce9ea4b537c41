// Reading the settings of a legacy settings document.
#include "project/LegacyData.h"

#include "Error.h"
#include "base/SysUtils.h"

#include <QIODevice>

namespace pw {

// Gives typed access to the settings of a legacy XML document: a load parses the whole text, then
// the readers look up dotted paths through ReadText and convert the first value found. Before a
// load they throw, as no path has a value.
void t_eb_data_control::LoadFromText(const QByteArray& text)
{
    m_document.LoadFromText(text);
}

QString t_eb_data_control::ReadMakeTime() const
{
    return ReadText("user_settings.about.make_time").replace(u',', u'.');
}

QString t_eb_data_control::ReadText(const char* path) const
{
    const QStringList values = m_document.GetValues(QString::fromLatin1(path));
    if (values.isEmpty())
        throw Error(QStringLiteral("The legacy project has no setting \"%1\"").arg(QString::fromLatin1(path)));
    // A setting that is present but empty gives "" and does not throw.
    return values.first();
}

int t_eb_data_control::ReadInteger(const char* path) const
{
    const QString text = ReadText(path);
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw Error(QStringLiteral("The legacy setting \"%1\" is \"%2\", which is not a whole number")
                        .arg(QString::fromLatin1(path), text));
    return value;
}

bool t_eb_data_control::ReadBoolean(const char* path) const
{
    return TrimBlanks(ReadText(path)).toLower() == u"true";
}

void TeBookSet_File::LoadFromStream(QIODevice& stream)
{
    // One byte past the limit is asked for, so exactly 16 MiB passes and a longer document is
    // noticed without reading it all.
    const QByteArray text = stream.read(MaxDocumentSize + 1);
    if (text.size() > MaxDocumentSize)
        throw Error(QStringLiteral("The legacy project is longer than %1 bytes").arg(MaxDocumentSize));
    // Line ends need no work here: the parser turns every kind into LF.
    LoadFromText(text);
}

}  // namespace pw
