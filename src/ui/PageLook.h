// The look the window and its pages share: the style sheet, title bands,
// group captions and our pictures.
#pragma once

#include <QIcon>
#include <QString>

class QGroupBox;
class QLabel;
class QWidget;

namespace pw {

// Colours the forms name.
inline constexpr char BandColour[] = "rgb(99, 110, 161)";
inline constexpr char LinkColour[] = "navy";
inline constexpr char HoverColour[] = "#d95200";  // RGB(217, 82, 0)

// The application's one style sheet (window, tool bar, pages, groups).
QString ApplicationStyleSheet();

// The band across the top of a page: the page's name in white bold on the
// band colour, `height` pixels high. Named "lblTitle".
QLabel* NewTitleBand(const QString& caption, int height, QWidget* parent);

// A group box whose caption is bold while its controls keep the page font.
// Call after the group's controls are in place.
void BoldCaption(QGroupBox* group);

// One of our pictures (":/icons/<name>.svg"); the desktop theme's icon of
// `themeName` first, when given and the theme has it.
QIcon OurIcon(const QString& name, const QString& themeName = {});

// A label showing one of our pictures at `size` x `size`.
QLabel* NewPicture(const QString& objectName, const QString& icon, int size, QWidget* parent);

}  // namespace pw
