// Source window: a read-only plain text view in a fixed-width font.
#include "viewer/SourceDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace pw::viewer {

// Builds the whole dialog at once: the source goes into a text view above a Close button, and no
// pointer to either is kept. Both are children of the dialog, so Qt deletes them with it.
SourceDialog::SourceDialog(const QString& title, const QString& source, bool allowCopy, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgSource"));
    setWindowTitle(title);
    auto* text = new QPlainTextEdit(source, this);
    text->setObjectName(QStringLiteral("memSource"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    if (!allowCopy) {
        // Has to come after setReadOnly, which sets these flags itself and would make the text
        // selectable again.
        text->setTextInteractionFlags(Qt::NoTextInteraction);
        text->setContextMenuPolicy(Qt::NoContextMenu);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    resize(760, 560);
}

}  // namespace pw::viewer
