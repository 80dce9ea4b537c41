// TSourceInfo, TAboutInfo, TViewerOption, TMenuOption and TGlobalInfo: the
// five fixed-size settings records of a project and a book, as exact
// little-endian byte images with typed accessors. See docs/FORMATS.md,
// "Settings records".
#pragma once

#include "format/SettingsLayout.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>

namespace pw {

// A zero-filled byte image of N bytes, its fields read and written by their
// descriptions in format/SettingsLayout.h.
template <qsizetype N>
class FixedRecord {
public:
    static constexpr qsizetype Size = N;
    using Field = settings::Field;

    QByteArray Bytes() const { return QByteArray(m_bytes.data(), N); }
    // Copies an entry's bytes over the record; throws Error naming `entryName`
    // when the entry is not exactly N bytes long.
    void Assign(QByteArrayView bytes, const QString& entryName);
    bool operator==(const FixedRecord&) const = default;

    // The value of a field of the type the name says.
    QString Text(const Field& field) const;
    void SetText(const Field& field, const QString& text);
    qint32 Int32(const Field& field) const { return Int32At(field.offset); }
    void SetInt32(const Field& field, qint32 value) { SetInt32At(field.offset, value); }
    quint8 Byte(const Field& field) const { return ByteAt(field.offset); }
    void SetByte(const Field& field, quint8 value) { SetByteAt(field.offset, value); }
    bool Flag(const Field& field) const { return ByteAt(field.offset) != 0; }
    void SetFlag(const Field& field, bool value) { SetByteAt(field.offset, value ? 1 : 0); }
    double Double(const Field& field) const { return DoubleAt(field.offset); }
    void SetDouble(const Field& field, double value) { SetDoubleAt(field.offset, value); }
    // Up to the first zero unit; a text too long is cut to the units the
    // field holds, never inside a surrogate pair.
    QString Utf16Text(const Field& field) const;
    void SetUtf16Text(const Field& field, const QString& text);

protected:
    qint32 Int32At(qsizetype offset) const;
    void SetInt32At(qsizetype offset, qint32 value);
    double DoubleAt(qsizetype offset) const;
    void SetDoubleAt(qsizetype offset, double value);
    quint8 ByteAt(qsizetype offset) const { return quint8(m_bytes[offset]); }
    void SetByteAt(qsizetype offset, quint8 value) { m_bytes[offset] = char(value); }

    std::array<char, N> m_bytes{};
};

// A date-time as stored: days since 1899-12-30 00:00, the fraction being the
// time of day, in local wall-clock time. Answers an invalid QDateTime for
// values outside the years 100..9999 or not a number.
double ToDays(const QDateTime& dateTime);
QDateTime FromDays(double days);

// Source folder, start page, output file, compression and contents switches.
class TSourceInfo : public FixedRecord<settings::SourceInfo::Size> {
public:
    QString SourceFolder() const { return Text(settings::SourceInfo::SourceFolder); }
    void SetSourceFolder(const QString& v) { SetText(settings::SourceInfo::SourceFolder, v); }
    // Entry name of the page the book opens with; empty when none is marked.
    QString StartFile() const { return Text(settings::SourceInfo::StartFile); }
    void SetStartFile(const QString& v) { SetText(settings::SourceInfo::StartFile, v); }
    QString OutputFile() const { return Text(settings::SourceInfo::OutputFile); }
    void SetOutputFile(const QString& v) { SetText(settings::SourceInfo::OutputFile, v); }
    quint8 CompressLevel() const { return Byte(settings::SourceInfo::CompressLevel); }
    void SetCompressLevel(quint8 v) { SetByte(settings::SourceInfo::CompressLevel, v); }
    bool ShowToc() const { return Flag(settings::SourceInfo::ShowToc); }
    void SetShowToc(bool v) { SetFlag(settings::SourceInfo::ShowToc, v); }
    bool EnableToc() const { return Flag(settings::SourceInfo::EnableToc); }
    void SetEnableToc(bool v) { SetFlag(settings::SourceInfo::EnableToc, v); }
};

// The texts of the viewer's about dialog.
class TAboutInfo : public FixedRecord<settings::AboutInfo::Size> {
public:
    static constexpr qsizetype MiscMaxUnits = settings::AboutInfo::MiscMaxUnits;

    QString Author() const { return Text(settings::AboutInfo::Author); }
    void SetAuthor(const QString& v) { SetText(settings::AboutInfo::Author, v); }
    QString BookId() const { return Text(settings::AboutInfo::BookId); }
    void SetBookId(const QString& v) { SetText(settings::AboutInfo::BookId, v); }
    QString HomePage() const { return Text(settings::AboutInfo::HomePage); }
    void SetHomePage(const QString& v) { SetText(settings::AboutInfo::HomePage, v); }
    QString EMail() const { return Text(settings::AboutInfo::EMail); }
    void SetEMail(const QString& v) { SetText(settings::AboutInfo::EMail, v); }
    QString Copyright() const { return Text(settings::AboutInfo::Copyright); }
    void SetCopyright(const QString& v) { SetText(settings::AboutInfo::Copyright, v); }
    // "Other Information": UTF-16, at most 5119 code units, zero-terminated.
    QString Misc() const { return Utf16Text(settings::AboutInfo::Misc); }
    void SetMisc(const QString& v) { SetUtf16Text(settings::AboutInfo::Misc, v); }
    QDateTime BuildTime() const { return FromDays(Double(settings::AboutInfo::BuildTime)); }
    void SetBuildTime(const QDateTime& v) { SetDouble(settings::AboutInfo::BuildTime, ToDays(v)); }
};

// The viewer window: title, icon, splash picture, size and position.
class TViewerOption : public FixedRecord<settings::ViewerOption::Size> {
public:
    // The record of a new project: 800 x 600, default size and position, no
    // title, icon or splash picture.
    static TViewerOption NewProject();

    QString Title() const { return Text(settings::ViewerOption::Title); }
    void SetTitle(const QString& v) { SetText(settings::ViewerOption::Title, v); }
    QString IconFile() const { return Text(settings::ViewerOption::IconFile); }
    void SetIconFile(const QString& v) { SetText(settings::ViewerOption::IconFile, v); }
    QString SplashFile() const { return Text(settings::ViewerOption::SplashFile); }
    void SetSplashFile(const QString& v) { SetText(settings::ViewerOption::SplashFile, v); }
    qint32 PosX() const { return Int32(settings::ViewerOption::PosX); }
    void SetPosX(qint32 v) { SetInt32(settings::ViewerOption::PosX, v); }
    qint32 PosY() const { return Int32(settings::ViewerOption::PosY); }
    void SetPosY(qint32 v) { SetInt32(settings::ViewerOption::PosY, v); }
    qint32 WinHeight() const { return Int32(settings::ViewerOption::WinHeight); }
    void SetWinHeight(qint32 v) { SetInt32(settings::ViewerOption::WinHeight, v); }
    qint32 WinWidth() const { return Int32(settings::ViewerOption::WinWidth); }
    void SetWinWidth(qint32 v) { SetInt32(settings::ViewerOption::WinWidth, v); }
    bool FullScreen() const { return Flag(settings::ViewerOption::FullScreen); }
    void SetFullScreen(bool v) { SetFlag(settings::ViewerOption::FullScreen, v); }
    bool ScreenCenter() const { return Flag(settings::ViewerOption::ScreenCenter); }
    void SetScreenCenter(bool v) { SetFlag(settings::ViewerOption::ScreenCenter, v); }
    bool DefaultSize() const { return Flag(settings::ViewerOption::DefaultSize); }
    void SetDefaultSize(bool v) { SetFlag(settings::ViewerOption::DefaultSize, v); }
    bool DefaultPos() const { return Flag(settings::ViewerOption::DefaultPos); }
    void SetDefaultPos(bool v) { SetFlag(settings::ViewerOption::DefaultPos, v); }
    bool NoTitle() const { return Flag(settings::ViewerOption::NoTitle); }
    void SetNoTitle(bool v) { SetFlag(settings::ViewerOption::NoTitle, v); }
    bool NoIcon() const { return Flag(settings::ViewerOption::NoIcon); }
    void SetNoIcon(bool v) { SetFlag(settings::ViewerOption::NoIcon, v); }
    bool NoSplash() const { return Flag(settings::ViewerOption::NoSplash); }
    void SetNoSplash(bool v) { SetFlag(settings::ViewerOption::NoSplash, v); }
};

// The reader's switches, handled as one Int32 whose byte 0 is always 1.
class TMenuOption : public FixedRecord<settings::MenuOption::Size> {
public:
    TMenuOption() { SetByteAt(settings::MenuOption::Always1, 1); }
    // Bytes 1..3 of `value` set the switches; byte 0 is ignored and written as 1.
    static TMenuOption FromValue(qint32 value);
    qint32 Value() const { return Int32At(0); }

    bool Print() const { return Flag(settings::MenuOption::Print); }
    void SetPrint(bool v) { SetFlag(settings::MenuOption::Print, v); }
    bool Copy() const { return Flag(settings::MenuOption::Copy); }
    void SetCopy(bool v) { SetFlag(settings::MenuOption::Copy, v); }
    bool ViewSource() const { return Flag(settings::MenuOption::ViewSource); }
    void SetViewSource(bool v) { SetFlag(settings::MenuOption::ViewSource, v); }
};

// The authoring program's version, the same in everything it writes.
class TGlobalInfo : public FixedRecord<settings::GlobalInfo::Size> {
public:
    TGlobalInfo() = default;  // all zero, as a record not yet filled
    explicit TGlobalInfo(double programVersion);
    double ProgramVersion() const { return DoubleAt(settings::GlobalInfo::ProgramVersion); }
};

}  // namespace pw
