// Settings as JSON, each record's members as its fields are described.
#include "project/SettingsJson.h"

#include "container/SettingsImage.h"

#include <span>

namespace pw {

namespace {

// Turns settings into one JSON object by walking the field tables of four records. SettingsToJson
// calls RecordToJson for each record, which has FieldValue read each field by its declared type.
// The two trees appear only as present or not, not with their contents.
QString Name(std::string_view name)
{
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

template <qsizetype N>
QJsonValue FieldValue(const FixedRecord<N>& record, const settings::Field& field)
{
    switch (field.type) {
    case settings::FieldType::ShortText:
        return record.Text(field);
    case settings::FieldType::Byte:
        return record.Byte(field);
    case settings::FieldType::Flag:
        return record.Flag(field);
    case settings::FieldType::Int32:
        return record.Int32(field);
    case settings::FieldType::DateTime:
        // JSON has no date type, so the stored day count is converted and written as text.
        return FromDays(record.Double(field)).toString(Qt::ISODateWithMs);
    case settings::FieldType::Utf16Text:
        return record.Utf16Text(field);
    }
    // Reached only for a type outside the cases above; the member is then a JSON null.
    return {};
}

template <qsizetype N>
QJsonObject RecordToJson(const FixedRecord<N>& record, std::span<const settings::Field> fields)
{
    QJsonObject members;
    for (const settings::Field& field : fields)
        members.insert(Name(field.name), FieldValue(record, field));
    return members;
}

}  // namespace

QJsonObject SettingsToJson(const TeBookSet2& s)
{
    // A platform other than Windows comes out as "linux", and an order other than ByLinks as
    // "folders".
    return QJsonObject{
        {Name(settings::SourceInfo::Name), RecordToJson(s.SourceInfo, settings::SourceInfo::Fields)},
        {Name(settings::AboutInfo::Name), RecordToJson(s.AboutInfo, settings::AboutInfo::Fields)},
        {Name(settings::ViewerOption::Name), RecordToJson(s.ViewerOption, settings::ViewerOption::Fields)},
        {Name(settings::MenuOption::Name), RecordToJson(s.MenuOption, settings::MenuOption::Fields)},
        {"HasSourceTree", !s.SourceTree.isEmpty()},
        {"HasTocTree", !s.TocTree.isEmpty()},
        {"Platform", s.Platform == BookPlatform::Windows ? "windows" : "linux"},
        {"ContentsOrder", s.ContentsOrder == TocOrder::ByLinks ? "links" : "folders"},
    };
}

}  // namespace pw
