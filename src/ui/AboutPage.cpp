// The about dialog page.
#include "ui/AboutPage.h"

#include "base/SysUtils.h"
#include "ui/PageLook.h"

#include <QAction>
#include <QStyle>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace pw {

// Lays out a form and carries its contents to and from a TAboutInfo record. GetAboutInfo and
// SetAboutInfo mirror each other field by field, so a new field has to go into both. The build
// time lives in two places, the date editor and m_timeOfDay, which SetBuildTime sets together and
// GetAboutInfo joins again.
TfrmAbout::TfrmAbout(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(NewTitleBand(QStringLiteral("About Dialog"), 22, this));

    auto* group = new QGroupBox(QStringLiteral("About Dialog"), this);
    group->setObjectName(QStringLiteral("grpAbout"));
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft);
    form->setVerticalSpacing(8);
    // The buddy ties the caption to its field for keyboard access. Callers assign the member
    // inside the argument, so one line both stores the field and places it.
    auto addRow = [&](const char* labelName, const char* caption, QWidget* field) {
        auto* label = new QLabel(QString::fromLatin1(caption), group);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setBuddy(field);
        form->addRow(label, field);
    };
    auto newField = [&](const char* name) {
        auto* field = new QLineEdit(group);
        field->setObjectName(QString::fromLatin1(name));
        return field;
    };
    addRow("lblAuthor", "Author", m_edtAuthor = newField("edtAuthor"));
    addRow("lblHomePage", "Website", m_edtHomePage = newField("edtHomePage"));
    addRow("lbleMail", "eMail", m_edteMail = newField("edteMail"));
    addRow("lblCopyRight", "Copyright", m_edtCopyRight = newField("edtCopyRight"));
    m_calBuildTime = new QDateEdit(group);
    m_calBuildTime->setObjectName(QStringLiteral("calBuildTime"));
    m_calBuildTime->setCalendarPopup(true);
    m_calBuildTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The editor cannot hold a date below its minimum, and Qt's default minimum lies in 1752; this
    // lowers it to the year 100.
    m_calBuildTime->setMinimumDate(QDate(100, 1, 1));
    addRow("lblBuildTime", "Build Time", m_calBuildTime);
    addRow("lbleBookId", "eBook ID", m_edteBookId = newField("edteBookId"));
    // Read-only stops typing only; NewBookId and SetAboutInfo still change the text through
    // setText.
    m_edteBookId->setReadOnly(true);
    m_edtMisc = new QPlainTextEdit(group);
    m_edtMisc->setObjectName(QStringLiteral("edtMisc"));
    m_edtMisc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    addRow("lblMisc", "Other Information", m_edtMisc);
    BoldCaption(group);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->addWidget(group, 1);
    layout->addLayout(body, 1);
}

void TfrmAbout::FormShow()
{
    // Both values are replaced unconditionally, so calling this after SetAboutInfo would lose the
    // loaded identifier and build time.
    NewBookId();
    SetBuildTimeNow();
}

void TfrmAbout::OfferAuthor(const QString& name)
{
    // The earlier offer goes first, or each call would add another button. On the first call
    // nothing is found, and deleting null does nothing.
    delete m_edtAuthor->findChild<QAction*>(QStringLiteral("actUseLastAuthor"));
    // An empty name therefore also withdraws an offer made before.
    if (name.isEmpty())
        return;
    QAction* use = m_edtAuthor->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                          QLineEdit::TrailingPosition);
    use->setObjectName(QStringLiteral("actUseLastAuthor"));
    use->setToolTip(QStringLiteral("Use your name from your last project: %1").arg(name));
    // The name is captured by copy because the parameter is a reference that may be gone by the
    // time the button is pressed. With the field as context, the connection ends when the field
    // does.
    connect(use, &QAction::triggered, m_edtAuthor, [this, name] { m_edtAuthor->setText(name); });
}

void TfrmAbout::NewBookId()
{
    m_edteBookId->setText(NewGuidText());
}

void TfrmAbout::SetBuildTimeNow()
{
    SetBuildTime(QDateTime::currentDateTime());
}

void TfrmAbout::SetBuildTime(const QDateTime& time)
{
    m_calBuildTime->setDate(time.date());
    // The editor shows no time, so it is kept here; an invalid time counts as midnight.
    m_timeOfDay = time.isValid() ? time.time() : QTime(0, 0);
}

TAboutInfo TfrmAbout::GetAboutInfo() const
{
    TAboutInfo info;
    info.SetAuthor(m_edtAuthor->text());
    info.SetHomePage(m_edtHomePage->text());
    info.SetEMail(m_edteMail->text());
    info.SetCopyright(m_edtCopyRight->text());
    info.SetBookId(m_edteBookId->text());
    info.SetMisc(m_edtMisc->toPlainText());
    // Picking another day keeps the time: a stored 14:30 with 2024-03-05 picked gives 2024-03-05
    // 14:30.
    info.SetBuildTime(QDateTime(m_calBuildTime->date(), m_timeOfDay));
    return info;
}

void TfrmAbout::SetAboutInfo(const TAboutInfo& info)
{
    m_edtAuthor->setText(info.Author());
    m_edtHomePage->setText(info.HomePage());
    m_edteMail->setText(info.EMail());
    m_edtCopyRight->setText(info.Copyright());
    m_edteBookId->setText(info.BookId());
    m_edtMisc->setPlainText(info.Misc());
    // Going through SetBuildTime replaces the kept time of day too; setting the editor alone would
    // leave the old one.
    SetBuildTime(info.BuildTime());
}

}  // namespace pw
