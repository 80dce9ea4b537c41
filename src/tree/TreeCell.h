// One value of a tree node: a text, a Boolean, or nothing.
#pragma once

#include <QString>
#include <variant>

namespace pw {

enum class CellKind { Empty, Boolean, Text };

// A cell of a tree node. Empty is neither True nor False: a flag counts as set
// only when it is a Boolean True.
class TreeCell {
public:
    TreeCell() = default;
    TreeCell(bool value) : m_value(value) {}
    TreeCell(QString text) : m_value(std::move(text)) {}
    // A literal is a text, not a pointer converted to a Boolean.
    TreeCell(const char* utf8) : m_value(QString::fromUtf8(utf8)) {}

    CellKind Kind() const { return CellKind(m_value.index()); }
    bool IsEmpty() const { return Kind() == CellKind::Empty; }
    bool IsTrue() const { return Kind() == CellKind::Boolean && std::get<bool>(m_value); }
    bool IsFalse() const { return Kind() == CellKind::Boolean && !std::get<bool>(m_value); }
    // The text of a text cell; an empty text for the other kinds.
    QString Text() const { return Kind() == CellKind::Text ? std::get<QString>(m_value) : QString(); }

    bool operator==(const TreeCell&) const = default;

private:
    // The order of the alternatives follows CellKind.
    std::variant<std::monostate, bool, QString> m_value;
};

}  // namespace pw
