// TDXMLInfo: the parsed legacy settings document and its dotted-path lookup
// ("user_settings.about.author" below the root element).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <pugixml.hpp>

namespace pw {

// One parsed XML document. Nothing outside the given text is ever read: no
// external entity, no DTD. Not thread-safe.
class TDXMLInfo {
public:
    using NodeRange = pugi::xml_object_range<pugi::xml_node_iterator>;

    // Drops any document held and parses `text` (UTF-8; line ends of any
    // kind). White-space-only text between elements is dropped. Throws Error
    // with the parser's message and byte offset when the text is not
    // well-formed XML, and refuses a document type declaration, so entity
    // definitions (and their expansion bombs) never get in. On an error the
    // object holds an empty document.
    void LoadFromText(const QByteArray& text);

    // The child nodes of the element that holds the path's last element:
    // from the document's first node on, only the first node of each name
    // (letter case counts) is followed down. Empty when the path has no
    // result; a result always holds at least the node found. The range stays
    // valid until the next LoadFromText.
    NodeRange FindSiblings(const QString& path) const;

    // In document order, the value of every node of FindSiblings(path) that
    // bears the path's last name (the value of its first child, or "" without
    // one), with loose text between them in its place. Empty when the path
    // has no result.
    QStringList GetValues(const QString& path) const;

private:
    pugi::xml_document m_document;
};

}  // namespace pw
