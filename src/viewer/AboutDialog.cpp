// About dialog layout.
#include "viewer/AboutDialog.h"

#include "text/Messages.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace pw::viewer {

namespace {

QLabel* TextLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text.toHtmlEscaped(), parent);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setWordWrap(true);
    return label;
}

QLabel* LinkLabel(const QString& text, const QString& href, QWidget* parent)
{
    auto* label = new QLabel(parent);
    if (!text.isEmpty())
        label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), text.toHtmlEscaped()));
    label->setOpenExternalLinks(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return label;
}

QString WebAddress(const QString& text)
{
    return text.contains(QLatin1String("://")) ? text : QStringLiteral("http://") + text;
}

}  // namespace

AboutDialog::AboutDialog(const TAboutInfo& about, const TCustomLang& messages, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgAbout"));
    setWindowTitle(messages.GetMsg(QStringLiteral("MSG_BOOK_ABOUT")));
    auto* form = new QFormLayout;
    form->addRow(messages.GetMsg(QStringLiteral("bkAuthorName")), TextLabel(about.Author(), this));
    form->addRow(messages.GetMsg(QStringLiteral("bkHomePage")),
                 LinkLabel(about.HomePage(), WebAddress(about.HomePage()), this));
    form->addRow(messages.GetMsg(QStringLiteral("bkeMail")),
                 LinkLabel(about.EMail(), QStringLiteral("mailto:") + about.EMail(), this));
    form->addRow(messages.GetMsg(QStringLiteral("bkCopyRight")), TextLabel(about.Copyright(), this));
    const QDateTime built = about.BuildTime();
    form->addRow(messages.GetMsg(QStringLiteral("bkBuildTime")),
                 TextLabel(built.isValid() ? QLocale().toString(built, QLocale::ShortFormat) : QString(), this));
    form->addRow(messages.GetMsg(QStringLiteral("MSG_BOOK_SN")), TextLabel(about.BookId(), this));
    auto* misc = new QPlainTextEdit(about.Misc(), this);
    misc->setObjectName(QStringLiteral("memMisc"));
    misc->setReadOnly(true);
    misc->setMinimumHeight(120);
    form->addRow(messages.GetMsg(QStringLiteral("bkCaption")), misc);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(460, 420);
}

}  // namespace pw::viewer
