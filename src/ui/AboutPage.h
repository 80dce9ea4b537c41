// TfrmAbout: the about dialog page: the texts of the viewer's about dialog,
// the book's identifier and its build time.
#pragma once

#include "container/SettingsRecords.h"

#include <QDateTime>
#include <QWidget>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

namespace pw {

// Its fields are the AboutInfo record. GUI thread only.
class TfrmAbout final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    // Texts cut to 255 bytes, "Other Information" to 5119 UTF-16 units.
    TAboutInfo GetAboutInfo() const;
    void SetAboutInfo(const TAboutInfo& info);
    // A new identifier in "eBook ID".
    void NewBookId();
    // Offers `name` (the author of the project saved last) as the author:
    // a button in the author field ("actUseLastAuthor") puts it there.
    // Nothing when empty.
    void OfferAuthor(const QString& name);
    void SetBuildTimeNow();
    // First display: a new identifier and the current time.
    void FormShow();

private:
    void SetBuildTime(const QDateTime& time);

    QLineEdit *m_edtAuthor, *m_edtHomePage, *m_edteMail, *m_edtCopyRight, *m_edteBookId;
    QDateEdit* m_calBuildTime;
    QPlainTextEdit* m_edtMisc;
    // The picker shows the date; the time of day is kept here.
    QTime m_timeOfDay;
};

}  // namespace pw
