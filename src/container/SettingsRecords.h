// The five fixed-size settings records of a project and a book, as exact
// little-endian byte images with typed accessors. See docs/FORMATS.md,
// "Settings records".
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>

namespace pw {

// A zero-filled byte image of N bytes and the field types records are made of.
template <qsizetype N>
class FixedRecord {
public:
    static constexpr qsizetype Size = N;

    QByteArray Bytes() const { return QByteArray(m_bytes.data(), N); }
    // Copies an entry's bytes over the record; throws Error naming `entryName`
    // when the entry is not exactly N bytes long.
    void Assign(QByteArrayView bytes, const QString& entryName);
    bool operator==(const FixedRecord&) const = default;

protected:
    QString Text(qsizetype offset) const;
    void SetText(qsizetype offset, const QString& text);
    qint32 Int32(qsizetype offset) const;
    void SetInt32(qsizetype offset, qint32 value);
    double Double(qsizetype offset) const;
    void SetDouble(qsizetype offset, double value);
    quint8 Byte(qsizetype offset) const { return quint8(m_bytes[offset]); }
    void SetByte(qsizetype offset, quint8 value) { m_bytes[offset] = char(value); }
    bool Flag(qsizetype offset) const { return Byte(offset) != 0; }
    void SetFlag(qsizetype offset, bool value) { SetByte(offset, value ? 1 : 0); }

    std::array<char, N> m_bytes{};
};

// A date-time as stored: days since 1899-12-30 00:00, the fraction being the
// time of day, in local wall-clock time. Answers an invalid QDateTime for
// values outside the years 100..9999 or not a number.
double ToDays(const QDateTime& dateTime);
QDateTime FromDays(double days);

// Source folder, start page, output file, compression and contents switches.
class TSourceInfo : public FixedRecord<771> {
public:
    QString SourceFolder() const { return Text(0); }
    void SetSourceFolder(const QString& v) { SetText(0, v); }
    // Entry name of the page the book opens with; empty when none is marked.
    QString StartFile() const { return Text(256); }
    void SetStartFile(const QString& v) { SetText(256, v); }
    QString OutputFile() const { return Text(512); }
    void SetOutputFile(const QString& v) { SetText(512, v); }
    quint8 CompressLevel() const { return Byte(768); }
    void SetCompressLevel(quint8 v) { SetByte(768, v); }
    bool ShowToc() const { return Flag(769); }
    void SetShowToc(bool v) { SetFlag(769, v); }
    bool EnableToc() const { return Flag(770); }
    void SetEnableToc(bool v) { SetFlag(770, v); }
};

// The texts of the viewer's about dialog.
class TAboutInfo : public FixedRecord<11536> {
public:
    static constexpr qsizetype MiscMaxUnits = 5119;

    QString Author() const { return Text(0); }
    void SetAuthor(const QString& v) { SetText(0, v); }
    QString BookId() const { return Text(256); }
    void SetBookId(const QString& v) { SetText(256, v); }
    QString HomePage() const { return Text(512); }
    void SetHomePage(const QString& v) { SetText(512, v); }
    QString EMail() const { return Text(768); }
    void SetEMail(const QString& v) { SetText(768, v); }
    QString Copyright() const { return Text(1024); }
    void SetCopyright(const QString& v) { SetText(1024, v); }
    // "Other Information": UTF-16, at most 5119 code units, zero-terminated.
    QString Misc() const;
    void SetMisc(const QString& v);
    QDateTime BuildTime() const { return FromDays(Double(11528)); }
    void SetBuildTime(const QDateTime& v) { SetDouble(11528, ToDays(v)); }
};

// The viewer window: title, icon, splash picture, size and position.
class TViewerOption : public FixedRecord<792> {
public:
    // The record of a new project: 800 x 600, default size and position, no
    // title, icon or splash picture.
    static TViewerOption NewProject();

    QString Title() const { return Text(0); }
    void SetTitle(const QString& v) { SetText(0, v); }
    QString IconFile() const { return Text(256); }
    void SetIconFile(const QString& v) { SetText(256, v); }
    QString SplashFile() const { return Text(512); }
    void SetSplashFile(const QString& v) { SetText(512, v); }
    qint32 PosX() const { return Int32(768); }
    void SetPosX(qint32 v) { SetInt32(768, v); }
    qint32 PosY() const { return Int32(772); }
    void SetPosY(qint32 v) { SetInt32(772, v); }
    qint32 WinHeight() const { return Int32(776); }
    void SetWinHeight(qint32 v) { SetInt32(776, v); }
    qint32 WinWidth() const { return Int32(780); }
    void SetWinWidth(qint32 v) { SetInt32(780, v); }
    bool FullScreen() const { return Flag(784); }
    void SetFullScreen(bool v) { SetFlag(784, v); }
    bool ScreenCenter() const { return Flag(785); }
    void SetScreenCenter(bool v) { SetFlag(785, v); }
    bool DefaultSize() const { return Flag(786); }
    void SetDefaultSize(bool v) { SetFlag(786, v); }
    bool DefaultPos() const { return Flag(787); }
    void SetDefaultPos(bool v) { SetFlag(787, v); }
    bool NoTitle() const { return Flag(788); }
    void SetNoTitle(bool v) { SetFlag(788, v); }
    bool NoIcon() const { return Flag(789); }
    void SetNoIcon(bool v) { SetFlag(789, v); }
    bool NoSplash() const { return Flag(790); }
    void SetNoSplash(bool v) { SetFlag(790, v); }
};

// The reader's switches, handled as one Int32 whose byte 0 is always 1.
class TMenuOption : public FixedRecord<4> {
public:
    TMenuOption() { SetByte(0, 1); }
    // Bytes 1..3 of `value` set the switches; byte 0 is ignored and written as 1.
    static TMenuOption FromValue(qint32 value);
    qint32 Value() const { return Int32(0); }

    bool Print() const { return Flag(1); }
    void SetPrint(bool v) { SetFlag(1, v); }
    bool Copy() const { return Flag(2); }
    void SetCopy(bool v) { SetFlag(2, v); }
    bool ViewSource() const { return Flag(3); }
    void SetViewSource(bool v) { SetFlag(3, v); }
};

// The authoring program's version, the same in everything it writes.
class TGlobalInfo : public FixedRecord<16> {
public:
    TGlobalInfo() = default;  // all zero, as a record not yet filled
    explicit TGlobalInfo(double programVersion);
    double ProgramVersion() const { return Double(0); }
};

}  // namespace pw
