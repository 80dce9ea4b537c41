// Parsing the legacy settings document and looking up dotted paths.
#include "project/LegacyDocument.h"

#include "Error.h"

#include <string>
#include <vector>

namespace pw {

namespace {

// The flags that keep every node the document holds, so that "the first node"
// is what the text begins with (a declaration or comment before the root
// hides the settings). The document type is parsed only to be refused.
constexpr unsigned ParseOptions = pugi::parse_default | pugi::parse_pi | pugi::parse_comments | pugi::parse_declaration
                                  | pugi::parse_doctype;

// Node names as a DOM gives them: text, CDATA and comment nodes have
// "#"-names; elements and processing instructions their own.
std::string_view NodeName(const pugi::xml_node& node)
{
    switch (node.type()) {
    case pugi::node_pcdata:
        return "#text";
    case pugi::node_cdata:
        return "#cdata-section";
    case pugi::node_comment:
        return "#comment";
    default:
        return node.name();
    }
}

pugi::xml_node FirstNamed(const pugi::xml_node& parent, std::string_view name)
{
    for (const pugi::xml_node& child : parent.children())
        if (NodeName(child) == name)
            return child;
    return {};
}

std::vector<std::string> PathNames(const QString& path)
{
    std::vector<std::string> names;
    for (const QString& name : path.split(u'.'))
        names.push_back(name.toStdString());
    return names;
}

QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

void RefuseDoubtfulStructure(const pugi::xml_document& document)
{
    int elements = 0;
    for (const pugi::xml_node& node : document.children()) {
        if (node.type() == pugi::node_doctype)
            throw Error(QStringLiteral("The XML document holds a document type declaration, which is not accepted"));
        if (node.type() == pugi::node_element && ++elements > 1)
            throw Error(QStringLiteral("The XML document has more than one root element"));
    }
}

}  // namespace

void TDXMLInfo::LoadFromText(const QByteArray& text)
{
    const pugi::xml_parse_result result = m_document.load_buffer(text.constData(), size_t(text.size()), ParseOptions,
                                                                 pugi::encoding_utf8);
    try {
        if (!result)
            throw Error(QStringLiteral("The XML document is not well-formed: %1 at byte %2")
                            .arg(Utf8(result.description()))
                            .arg(result.offset));
        RefuseDoubtfulStructure(m_document);
    } catch (const Error&) {
        m_document.reset();
        throw;
    }
}

TDXMLInfo::NodeRange TDXMLInfo::FindSiblings(const QString& path) const
{
    const NodeRange none = pugi::xml_node().children();
    pugi::xml_node parent = m_document.first_child();
    if (path.isEmpty() || !parent)
        return none;
    const std::vector<std::string> names = PathNames(path);
    for (size_t i = 0; i < names.size(); ++i) {
        const pugi::xml_node found = FirstNamed(parent, names[i]);
        if (!found)
            return none;
        if (i + 1 == names.size())
            break;
        parent = found;
    }
    return parent.children();
}

QStringList TDXMLInfo::GetValues(const QString& path) const
{
    QStringList values;
    const std::string lastName = path.section(u'.', -1).toStdString();
    for (const pugi::xml_node& node : FindSiblings(path)) {
        if (node.type() == pugi::node_pcdata)
            values.append(Utf8(node.value()));
        else if (NodeName(node) == lastName)
            values.append(Utf8(node.first_child().value()));
    }
    return values;
}

}  // namespace pw
