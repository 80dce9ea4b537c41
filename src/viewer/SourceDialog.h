// A page's source text, read-only.
#pragma once

#include <QDialog>

namespace pw::viewer {

class SourceDialog final : public QDialog {
    Q_OBJECT
public:
    // `allowCopy` false keeps the text from being selected.
    SourceDialog(const QString& title, const QString& source, bool allowCopy, QWidget* parent = nullptr);
};

}  // namespace pw::viewer
