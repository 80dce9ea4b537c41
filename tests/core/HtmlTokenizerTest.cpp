// The tokenizer against the public HTML conformance suite (html5lib-tests,
// tests/data/html5lib-tokenizer): every case's tokens, in every starting
// state it names. Parse error codes are not compared: the tokenizer does not
// report them. Left out: cases whose input holds a lone UTF-16 surrogate,
// which UTF-8 page text cannot hold (the tokenizer never sees one), and the
// suite's xmlViolation file, which tests a mode for XML output that HTML
// pages are not read in.
#include "html/HtmlTokenizer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <optional>

using namespace pw;

namespace {

// The tokens as the suite writes them, adjacent text joined.
class JsonSink : public html::TokenSink {
public:
    // Holds the tokens in the order of the calls. It is public so that Joined can add finished
    // tokens and the tests can read the result.
    QJsonArray Tokens;

    void Text(std::string_view text) override
    {
        const QString piece = QString::fromUtf8(text.data(), qsizetype(text.size()));
        // Text may arrive in several pieces, and where it is split is not part of the comparison.
        // "a" followed by "b" becomes one token with "ab", while any other token in between starts
        // a new one.
        if (!Tokens.isEmpty() && Tokens.last().toArray()[0] == u"Character"_qs) {
            QJsonArray last = Tokens.last().toArray();
            last[1] = last[1].toString() + piece;
            // `last` is a copy, so the longer text has to be stored back into the array.
            Tokens[Tokens.size() - 1] = last;
        } else {
            Tokens.append(QJsonArray{u"Character"_qs, piece});
        }
    }

    html::TextMode StartTag(const html::Tag& tag) override
    {
        // A JSON object holds one value for a name, so a repeated attribute handed over here would
        // replace the earlier one.
        QJsonObject attributes;
        for (const html::Attribute& attribute : tag.Attributes)
            attributes[Utf8(attribute.Name)] = Utf8(attribute.Value);
        QJsonArray token{u"StartTag"_qs, Utf8(tag.Name), attributes};
        // The suite writes a fourth element only for self-closing tags, so it is left out
        // otherwise instead of being false.
        if (tag.SelfClosing)
            token.append(true);
        Tokens.append(token);
        // Always asks for ordinary text next, even after a script or title tag. The special text
        // modes are entered only through the starting state given to Tokenize.
        return html::TextMode::Data;
    }

    void EndTag(const html::Tag& tag) override { Tokens.append(QJsonArray{u"EndTag"_qs, Utf8(tag.Name)}); }

    void Comment(std::string_view text) override { Tokens.append(QJsonArray{u"Comment"_qs, Utf8(text)}); }

    void DoctypeToken(const html::Doctype& doctype) override
    {
        // A part that is absent becomes JSON null, which the suite keeps apart from one that is
        // present but empty.
        auto optional = [](bool has, std::string_view text) { return has ? QJsonValue(Utf8(text)) : QJsonValue(); };
        // The suite's last field says that the doctype is correct, so the quirks flag is turned
        // round.
        Tokens.append(QJsonArray{u"DOCTYPE"_qs, optional(doctype.HasName, doctype.Name),
                                 optional(doctype.HasPublicId, doctype.PublicId),
                                 optional(doctype.HasSystemId, doctype.SystemId), !doctype.ForceQuirks});
    }

private:
    // A view has no closing zero, so its size must be passed along. The QString is a copy and
    // stays valid after the tokenizer's buffer is gone.
    static QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
};

// The suite's second escaping (\uHHHH), or nothing for a lone surrogate.
std::optional<QString> Unescaped(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape takes six characters, from i to i + 5, so the last of them must still lie
        // inside the text. Anything shorter is copied as it stands.
        if (text[i] == u'\\' && i + 5 < text.size() && text[i + 1] == u'u') {
            out += QChar(char16_t(text.mid(i + 2, 4).toUShort(nullptr, 16)));
            i += 5;
        } else {
            out += text[i];
        }
    }
    // Surrogates are checked on the finished text, because the two halves of a pair may come from
    // two separate escapes. A high half followed by a low one is passed over as a pair, and any
    // other half makes the whole text unusable.
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            return std::nullopt;
    }
    return out;
}

// Goes down through arrays and objects, so attribute names and values inside a token are unescaped
// as well. Text with a lone surrogate is kept in its escaped form. Numbers, booleans and null come
// back unchanged.
QJsonValue UnescapedValue(const QJsonValue& value)
{
    if (value.isString())
        return Unescaped(value.toString()).value_or(value.toString());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue item : value.toArray())
            out.append(UnescapedValue(item));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out[Unescaped(it.key()).value_or(it.key())] = UnescapedValue(it.value());
        return out;
    }
    return value;
}

// Adjacent Character tokens joined, as the suite allows them split.
QJsonArray Joined(const QJsonArray& tokens)
{
    // Using the same sink as for the real output makes both sides join their text by one rule.
    JsonSink sink;
    for (const QJsonValue token : tokens) {
        const QJsonArray parts = token.toArray();
        if (parts[0] == u"Character"_qs)
            sink.Text(parts[1].toString().toStdString());
        else
            sink.Tokens.append(token);
    }
    return sink.Tokens;
}

// A state that is not in the list gives nothing, and the caller asserts on that, so an unfamiliar
// state name fails the test and is not passed over.
std::optional<html::TextMode> ModeNamed(const QString& state)
{
    static const std::pair<const char16_t*, html::TextMode> modes[] = {
        {u"Data state", html::TextMode::Data},
        {u"PLAINTEXT state", html::TextMode::Plaintext},
        {u"RCDATA state", html::TextMode::Rcdata},
        {u"RAWTEXT state", html::TextMode::Rawtext},
        {u"Script data state", html::TextMode::ScriptData},
        {u"CDATA section state", html::TextMode::CdataSection},
    };
    for (const auto& [name, mode] : modes)
        if (state == QStringView(name))
            return mode;
    return std::nullopt;
}

// The input stream's line ends, as the tokenizer's reader sees them.
QString Preprocessed(QString input)
{
    // The pairs must go first: with single CRs replaced first, each CR LF would end up as two line
    // feeds. "a\r\nb\rc" becomes "a\nb\nc".
    return input.replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n');
}

class Html5libTokenizer : public testing::TestWithParam<const char*> {};

TEST_P(Html5libTokenizer, EveryCaseGivesTheSuitesTokens)
{
    QFile file(QStringLiteral(PW_TOKENIZER_TESTS "/") + QString::fromLatin1(GetParam()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    // A file that is not valid JSON or has no "tests" gives an empty array here, which the next
    // assertion turns into a failure.
    const QJsonArray tests = QJsonDocument::fromJson(file.readAll()).object()["tests"].toArray();
    ASSERT_FALSE(tests.isEmpty());
    int run = 0, skipped = 0;
    for (const QJsonValue test : tests) {
        const bool doubleEscaped = test["doubleEscaped"].toBool();
        // Only the branch that unescapes can come out empty, so a case is skipped only if it is
        // marked doubleEscaped.
        const std::optional<QString> input = doubleEscaped ? Unescaped(test["input"].toString())
                                                           : test["input"].toString();
        if (!input) {
            ++skipped;
            continue;
        }
        const QJsonArray expected = Joined(doubleEscaped ? UnescapedValue(test["output"]).toArray()
                                                         : test["output"].toArray());
        // Tokenize gets views of this array and of the next, so both have to live until the loop
        // over the states is done.
        const QByteArray utf8 = Preprocessed(*input).toUtf8();
        // Decides which end tag closes the text in states such as RCDATA, where other end tags are
        // plain text. A case without the field gives an empty name.
        const QByteArray lastStartTag = test["lastStartTag"].toString().toUtf8();
        // A case that names no states is run once, in the data state.
        const QJsonArray states = test["initialStates"].isArray() ? test["initialStates"].toArray()
                                                                  : QJsonArray{u"Data state"_qs};
        for (const QJsonValue state : states) {
            const std::optional<html::TextMode> mode = ModeNamed(state.toString());
            ASSERT_TRUE(mode) << state.toString().toStdString();
            // A new sink for each state, or the tokens of one run would be added to those of the
            // run before.
            JsonSink sink;
            html::Tokenize(std::string_view(utf8.data(), size_t(utf8.size())), sink, *mode,
                           std::string_view(lastStartTag.data(), size_t(lastStartTag.size())));
            // Comparing compact JSON text makes a failure readable. The object keeps its keys
            // sorted, so the order of attributes is not compared.
            EXPECT_EQ(QJsonDocument(sink.Tokens).toJson(QJsonDocument::Compact).toStdString(),
                      QJsonDocument(expected).toJson(QJsonDocument::Compact).toStdString())
                << test["description"].toString().toStdString() << " (" << state.toString().toStdString() << ")";
            ++run;
        }
    }
    RecordProperty("cases", run);
    RecordProperty("skipped", skipped);
    // Catches a file in which all cases were skipped, which would otherwise pass without testing
    // anything.
    EXPECT_GT(run, 0);
}

INSTANTIATE_TEST_SUITE_P(Suite, Html5libTokenizer,
                         testing::Values("contentModelFlags.test", "domjs.test", "entities.test", "escapeFlag.test",
                                         "namedEntities.test", "numericEntities.test", "pendingSpecChanges.test",
                                         "test1.test", "test2.test", "test3.test", "test4.test", "unicodeChars.test",
                                         "unicodeCharsProblematic.test"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may not contain a dot, so the extension is cut off:
                             // "test1.test" runs as "test1".
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace

// Decoded names and values live in copies while the tag is read; a tag with
// more attributes than the copies had room for must not move the earlier
// ones from under their views (ASan, in the sanitized run, sees it).
TEST(HtmlTokenizer, KeepsDecodedAttributesOfALongTag)
{
    QByteArray tag = "<p";
    // Each attribute needs a decoded copy twice: the name has a capital letter to lower, and the
    // value has a reference to replace. " A7=&lt;7" must arrive as a7 with the value "<7".
    for (int i = 0; i < 40; ++i)
        tag += " A" + QByteArray::number(i) + "=&lt;" + QByteArray::number(i);
    tag += ">";
    JsonSink sink;
    html::Tokenize(std::string_view(tag.data(), size_t(tag.size())), sink);
    ASSERT_EQ(sink.Tokens.size(), 1);
    const QJsonObject attributes = sink.Tokens[0].toArray()[2].toObject();
    // Forty different names must have survived; an overwritten one would most likely lower this
    // count.
    ASSERT_EQ(attributes.size(), 40);
    // The early attributes matter most, since they were stored before the room ran out. Each value
    // has its own number, so a mix-up between two attributes shows as well.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(attributes[u"a"_qs + QString::number(i)].toString(), u"<"_qs + QString::number(i));
}
