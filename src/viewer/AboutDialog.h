// The book's about dialog with the author's texts.
#pragma once

#include "container/SettingsRecords.h"

#include <QDialog>

namespace pw {
class TCustomLang;
}

namespace pw::viewer {

class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    // Headed by the book's title; captions come from `messages`. Web site
    // and e-mail are links that the desktop opens when they are web and
    // e-mail addresses, text otherwise. `signature` says who signed the book.
    AboutDialog(const QString& bookTitle, const TAboutInfo& about, const QString& signature,
                const TCustomLang& messages, QWidget* parent = nullptr);
};

}  // namespace pw::viewer
