// The language template mode: every text of the program written into the
// current language file for translators.
#pragma once

#include <QStringList>
#include <functional>

class QWidget;

namespace pw {

class TFrmMain;

// True when the first argument after the program, lower-cased, is exactly
// "/saveform". `arguments` is a full command line.
bool TemplateSwitchOn(const QStringList& arguments);

// Calls `click` on the GUI thread for every left click on `bar` itself, not
// on one of its buttons. The filter is a child of `bar`.
void OnBareClick(QWidget* bar, std::function<void()> click);

// Writes the template through a TMultiLang on `indexFilePath`: the texts of
// the main window, the source page, the about page, the navigation bar, the
// viewer page and the viewer option page, of an about box and of a progress
// window (both shown, not modal, and left open), then the built-in messages
// in table order; then says "搞定". Throws Error when the language files
// cannot be read or written (as when no current language is set).
void SaveLanguageTemplate(TFrmMain& main, const QString& indexFilePath);

}  // namespace pw
