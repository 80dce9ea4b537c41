// TeBookSet_File: the typed readers of the legacy settings document, one per
// setting.
#pragma once

#include "project/LegacyDocument.h"

class QIODevice;

namespace pw {

// A legacy settings document and its settings. Every reader throws Error
// naming the path when the document has no value there; the integer readers
// also when the text is not a whole number. Not thread-safe.
class t_eb_data_control {
public:
    // Parses the document; see TDXMLInfo::LoadFromText for the errors.
    void LoadFromText(const QByteArray& text);

    // Texts: the first value of their path, as written.
    QString ReadAuthor() const { return ReadText("user_settings.about.author"); }
    QString ReadWebPage() const { return ReadText("user_settings.about.web_page"); }
    QString ReadEmail() const { return ReadText("user_settings.about.email"); }
    QString ReadCopyRight() const { return ReadText("user_settings.about.copy_right"); }
    QString ReadMisc() const { return ReadText("user_settings.about.misc"); }
    QString ReadEbookId() const { return ReadText("user_settings.ebookid"); }
    QString ReadHomeDir() const { return ReadText("user_settings.home_dir"); }
    QString ReadHomePage() const { return ReadText("user_settings.home_page"); }
    QString ReadOutputDir() const { return ReadText("user_settings.output_dir"); }
    QString ReadSkinTitle() const { return ReadText("user_settings.skin.title"); }
    QString ReadSkinIcon() const { return ReadText("user_settings.skin.icon"); }
    QString ReadSkinSplash() const { return ReadText("user_settings.skin.splash"); }
    QString ReadWindowStyle() const { return ReadText("user_settings.skin.windowstyle"); }
    // The build time as a day count, every "," replaced by "." (not yet a number).
    QString ReadMakeTime() const;

    // Whole numbers (32-bit, decimal, blanks around them allowed).
    int ReadCompressType() const { return ReadInteger("user_settings.compresstype"); }
    int ReadSkinWidth() const { return ReadInteger("user_settings.skin.width"); }
    int ReadSkinHeight() const { return ReadInteger("user_settings.skin.height"); }
    int ReadSkinLeft() const { return ReadInteger("user_settings.skin.left"); }
    int ReadSkinTop() const { return ReadInteger("user_settings.skin.top"); }

    // Switches: true exactly for "true" in any letter case, blanks around it
    // allowed; any other text is false.
    bool ReadPrintAllow() const { return ReadBoolean("security.global.print_allow"); }
    bool ReadCopyAllow() const { return ReadBoolean("security.global.copy_allow"); }
    bool ReadSourceAccess() const { return ReadBoolean("security.global.source_access"); }

private:
    QString ReadText(const char* path) const;
    int ReadInteger(const char* path) const;
    bool ReadBoolean(const char* path) const;

    TDXMLInfo m_document;
};

// A legacy settings document read from a stream.
class TeBookSet_File : public t_eb_data_control {
public:
    // Largest document accepted; real ones are a few kilobytes.
    static constexpr qint64 MaxDocumentSize = 16 * 1024 * 1024;

    // Reads `stream` from its current position to its end and parses it.
    // Throws Error when it is larger than MaxDocumentSize or not a
    // well-formed document (a stream that cannot be read counts as empty).
    void LoadFromStream(QIODevice& stream);
};

}  // namespace pw
