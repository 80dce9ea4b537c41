// Walking a form's objects for their texts.
#include "ui/FormTexts.h"

#include "app/Messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace pw {

namespace {

// How one exact class keeps its translatable text.
struct TextProperty {
    // Compared with the meta-object's class name letter for letter, so an object of a derived
    // class with its own Q_OBJECT does not match.
    const char* className;
    std::function<QString(const QObject*)> get;
    std::function<void(QObject*, const QString&)> set;
};

// The static casts rely on PropertyOf, which hands out an entry only for an object of exactly the
// named class.
template <typename T>
TextProperty TextOf(const char* className)
{
    return {className, [](const QObject* o) { return static_cast<const T*>(o)->text(); },
            [](QObject* o, const QString& text) { static_cast<T*>(o)->setText(text); }};
}

// Items "A" and "B" give "A|B|"; a box without items gives an empty text.
QString JoinedItems(const QComboBox* box)
{
    QString joined;
    for (int i = 0; i < box->count(); ++i)
        joined += box->itemText(i) + u'|';
    return joined;
}

// Undoes JoinedItems: "A|B|" splits into "A", "B" and an empty rest, which is dropped. A
// translation without the last bar gives the same two items, and an empty text gives none.
void SetJoinedItems(QComboBox* box, const QString& joined)
{
    QStringList items = joined.split(u'|');
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    // Kept because clear() loses the current item. If the translation has fewer items than this
    // index needs, nothing is selected.
    const int current = box->currentIndex();
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(current < box->count() ? current : -1);
}

// Built on the first call and unchanged afterwards, so the pointers PropertyOf returns into it
// stay valid.
const std::vector<TextProperty>& TextProperties()
{
    static const std::vector<TextProperty> properties = {
        TextOf<QLabel>("QLabel"),
        TextOf<QPushButton>("QPushButton"),
        TextOf<QToolButton>("QToolButton"),
        TextOf<QCheckBox>("QCheckBox"),
        TextOf<QRadioButton>("QRadioButton"),
        TextOf<QAction>("QAction"),
        {"QGroupBox", [](const QObject* o) { return static_cast<const QGroupBox*>(o)->title(); },
         [](QObject* o, const QString& text) { static_cast<QGroupBox*>(o)->setTitle(text); }},
        {"QPlainTextEdit", [](const QObject* o) { return static_cast<const QPlainTextEdit*>(o)->toPlainText(); },
         [](QObject* o, const QString& text) { static_cast<QPlainTextEdit*>(o)->setPlainText(text); }},
        {"QComboBox", [](const QObject* o) { return JoinedItems(static_cast<const QComboBox*>(o)); },
         [](QObject* o, const QString& text) { SetJoinedItems(static_cast<QComboBox*>(o), text); }},
    };
    return properties;
}

const TextProperty* PropertyOf(const QObject* object)
{
    // A separator is a plain QAction and would match the table, so it has to be sorted out before
    // the class name is looked at.
    if (const auto* action = qobject_cast<const QAction*>(object); action && action->isSeparator())
        return nullptr;
    const char* className = object->metaObject()->className();
    for (const TextProperty& property : TextProperties()) {
        if (qstrcmp(property.className, className) == 0)
            return &property;
    }
    return nullptr;
}

// The object and its descendants, parents first, Qt's own parts and the
// embedded forms left out.
void Walk(QObject* object, const QList<const QWidget*>& embedded, QList<QObject*>& found)
{
    // Returning here drops the whole branch, since the children are reached only through their
    // parent.
    if (object->objectName().startsWith(u"qt_"))
        return;
    if (const auto* widget = qobject_cast<const QWidget*>(object); widget && embedded.contains(widget))
        return;
    found << object;
    for (QObject* child : object->children())
        Walk(child, embedded, found);
}

// The cast lets FormTexts, which only reads, share one walk with TranslateForm, which writes.
QList<QObject*> ObjectsOf(const QWidget* form, const QList<const QWidget*>& embedded = {})
{
    QList<QObject*> found;
    Walk(const_cast<QWidget*>(form), embedded, found);
    return found;
}

}  // namespace

QList<KeyValue> FormTexts(const QWidget* form, const QList<const QWidget*>& embedded)
{
    const QList<QObject*> objects = ObjectsOf(form, embedded);
    QList<KeyValue> texts;
    for (const QObject* object : objects) {
        if (const TextProperty* property = PropertyOf(object)) {
            const QString text = TrimBlanks(property->get(object));
            texts.append({text, text});
        }
    }
    // A second pass, so that the tool tips come after the last caption.
    for (const QObject* object : objects) {
        const auto* widget = qobject_cast<const QWidget*>(object);
        if (widget && !widget->toolTip().isEmpty())
            texts.append({TrimBlanks(widget->toolTip()), widget->toolTip()});
    }
    return texts;
}

void TranslateForm(QWidget* form, const TCustomLang& lang)
{
    // The walk is over before the first text changes, so a setter that alters child lists cannot
    // disturb it. No embedded forms are named, so pages inside the form are translated with it.
    const QList<QObject*> objects = ObjectsOf(form);
    for (QObject* object : objects) {
        if (const TextProperty* property = PropertyOf(object))
            property->set(object, lang.GetMsg(property->get(object)));
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget && !widget->toolTip().isEmpty())
            widget->setToolTip(lang.GetMsg(widget->toolTip()));
    }
}

}  // namespace pw
