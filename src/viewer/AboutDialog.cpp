// About dialog layout.
#include "viewer/AboutDialog.h"

#include "app/Messages.h"
#include "viewer/BookUrl.h"

#include <QApplication>
#include <QDesktopServices>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace pw::viewer {

namespace {

// Builds the about dialog as a form of captions and values taken from the book. Values pass
// through TextLabel, which shows them literally, or through LinkLabel, which makes a link only of
// an address that IsOutsideAddress accepts and otherwise falls back to TextLabel. WebAddress first
// completes a home page typed without a scheme. Captions come mostly from the message table, and
// the widgets belong to the dialog.
QLabel* TextLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setWordWrap(true);
    return label;
}

// A link only to a web or e-mail address, which the desktop opens; any other
// address is shown as text.
QLabel* LinkLabel(const QString& text, const QUrl& address, QWidget* parent)
{
    if (!IsOutsideAddress(address))
        return TextLabel(text, parent);
    auto* label = new QLabel(parent);
    // An empty text leaves the label blank. Both values go into one arg call because an encoded
    // address may hold sequences such as "%20", which a second call would take for a place marker.
    // Escaping keeps quotes and angle brackets in either value from ending the tag.
    if (!text.isEmpty())
        label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                           .arg(address.toString(QUrl::FullyEncoded).toHtmlEscaped(), text.toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // QLabel does not open links by itself unless told to, so the click is handled here, and the
    // address is tested again before it goes to the desktop.
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& href) {
        if (const QUrl url(href); IsOutsideAddress(url))
            QDesktopServices::openUrl(url);
    });
    return label;
}

QUrl WebAddress(const QString& text)
{
    return QUrl(text.contains(QLatin1String("://")) ? text : QStringLiteral("http://") + text);
}

}  // namespace

AboutDialog::AboutDialog(const QString& bookTitle, const TAboutInfo& about, const QString& signature,
                         const TCustomLang& messages, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgAbout"));
    setWindowTitle(messages.GetMsg(QStringLiteral("MSG_BOOK_ABOUT")) + u' ' + bookTitle);
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    auto* title = new QLabel(bookTitle, this);
    title->setObjectName(QStringLiteral("lblBookTitle"));
    // Shows markup characters in a title as typed; QLabel would otherwise guess the format from
    // the text.
    title->setTextFormat(Qt::PlainText);
    QFont big = title->font();
    big.setBold(true);
    // Scales from the label's own font, so a 10 point font gives a 14 point title.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    title->setFont(big);
    title->setWordWrap(true);
    auto* heading = new QHBoxLayout;
    heading->addWidget(icon);
    // The stretch gives the title all the width the icon leaves, which it needs to wrap well.
    heading->addWidget(title, 1);
    auto* form = new QFormLayout;
    form->addRow(messages.GetMsg(QStringLiteral("bkAuthorName")), TextLabel(about.Author(), this));
    form->addRow(messages.GetMsg(QStringLiteral("bkHomePage")),
                 LinkLabel(about.HomePage(), WebAddress(about.HomePage()), this));
    // The scheme is added only to the address; the reader sees the plain e-mail text.
    form->addRow(messages.GetMsg(QStringLiteral("bkeMail")),
                 LinkLabel(about.EMail(), QUrl(QStringLiteral("mailto:") + about.EMail()), this));
    form->addRow(messages.GetMsg(QStringLiteral("bkCopyRight")), TextLabel(about.Copyright(), this));
    const QDateTime built = about.BuildTime();
    // A book without a valid build time keeps the row with an empty value.
    form->addRow(messages.GetMsg(QStringLiteral("bkBuildTime")),
                 TextLabel(built.isValid() ? QLocale().toString(built, QLocale::ShortFormat) : QString(), this));
    form->addRow(messages.GetMsg(QStringLiteral("MSG_BOOK_SN")), TextLabel(about.BookId(), this));
    QLabel* signatureLabel = TextLabel(signature, this);
    signatureLabel->setObjectName(QStringLiteral("lblSignature"));
    form->addRow(QStringLiteral("Signature"), signatureLabel);
    // Unlike the rows above, this one is left out when its text is empty. The text may be long, so
    // it gets a scrolling, read-only box instead of a label.
    if (!about.Misc().isEmpty()) {
        auto* misc = new QPlainTextEdit(about.Misc(), this);
        misc->setObjectName(QStringLiteral("memMisc"));
        misc->setReadOnly(true);
        misc->setMinimumHeight(120);
        form->addRow(messages.GetMsg(QStringLiteral("bkCaption")), misc);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The heading and form layouts were made without a parent; adding them here hands them to the
    // dialog's layout, which then deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addSpacing(8);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

}  // namespace pw::viewer
