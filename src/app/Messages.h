// TCustomLang and TDefaultLang: the texts the program shows from code,
// fetched by key from a message provider, and the built-in table they come
// from.
#pragma once

#include <QString>
#include <QStringList>

namespace pw {

// The built-in message table: entries "name=text" in a fixed order. Built on
// first use, never changed afterwards; safe to read from any thread.
const QStringList& DefaultMessages();

// The text of the first entry of `table` whose name (the part before the
// first "=") equals `key` without regard to letter case; empty when there is
// none.
QString MessageText(const QStringList& table, const QString& key);

// A source of message texts by key.
class TCustomLang {
public:
    virtual ~TCustomLang() = default;
    // The message for `key`; what a provider does for an unknown key is its own.
    virtual QString GetMsg(const QString& key) const = 0;
};

// Answers from a message table such as DefaultMessages(). The table is
// borrowed and must outlive the provider. GetMsg only reads, so one provider
// may serve several threads at once.
class TDefaultLang final : public TCustomLang {
public:
    explicit TDefaultLang(const QStringList& messages) : m_messages(messages) {}

    // Throws Error "[key]Msg not found!" when the table has no entry for the
    // key or its text is empty.
    QString GetMsg(const QString& key) const override;

private:
    const QStringList& m_messages;
};

}  // namespace pw
