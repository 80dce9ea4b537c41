// The translatable texts of a form: gathered for the translators' template
// and replaced by their translations.
#pragma once

#include "base/SysUtils.h"

class QWidget;

namespace pw {

class TCustomLang;

// The texts of the form and everything below it, in the order of its object
// tree (each parent before its children, children in creation order), for
// TMultiLang::SaveTexts. Taken by exact class: captions of labels, buttons,
// tool buttons, check boxes, radio buttons and menu items, group box titles,
// a memo's whole text, and a combo box's items joined as one text with "|"
// after each item; each gives name and value = the text trimmed. Then every
// widget with a tool tip gives name = the trimmed tip, value = the tip.
// Qt's own parts (objects named "qt_...") and separators are left out, and
// so are the forms in `embedded` with everything below them (pages shown
// inside the form, which give their texts on their own).
QList<KeyValue> FormTexts(const QWidget* form, const QList<const QWidget*>& embedded = {});

// Replaces each of those texts (a combo box's joined items as one text) and
// every tool tip by `lang`'s message for it.
void TranslateForm(QWidget* form, const TCustomLang& lang);

}  // namespace pw
