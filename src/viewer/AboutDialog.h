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
    // Captions come from `messages`; web site and e-mail are links that the
    // desktop opens.
    AboutDialog(const TAboutInfo& about, const TCustomLang& messages, QWidget* parent = nullptr);
};

}  // namespace pw::viewer
