// Signed books in the rich viewer: who signed the book, as About shows it,
// and a signature that no longer holds.
#include "TestBook.h"
#include "container/SigningKey.h"
#include "viewer/ViewerBook.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pw;
using namespace pw::viewer;

namespace {

const QByteArray Key = "pinebox";

// Flips one bit of the key name in the book's signature entry.
void ChangeSignersName(const QString& bookPath)
{
    QFile file(bookPath);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype signatureAt = bytes.lastIndexOf(QByteArray("PWBS\x01\x00\x00\x00", 8));
    ASSERT_GT(signatureAt, 0);
    bytes[signatureAt + qsizetype(signature::KeyNameAt)] ^= 0x20;
    file.seek(0);
    file.write(bytes);
}

}  // namespace

TEST(SignedBook, AboutNamesTheSignerAndFingerprint)
{
    QTemporaryDir keys;
    const QString keyFile = test::NewKeyFile(keys.path(), QStringLiteral("Kitchen Garden Press"));
    const SigningKey publicKey = ReadKeyFile(PublicKeyPathFor(keyFile), false);
    const test::TestBook signedBook({.SigningKeyFile = keyFile});
    const ViewerBook book(signedBook.Path(), Key);
    EXPECT_EQ(book.Signature().verdict, signature::Verdict::Signed) << book.Signature().problem;
    EXPECT_EQ(book.Signature().Line(),
              "Signed by Kitchen Garden Press (" + ed25519::Fingerprint(publicKey.publicKey) + ")");

    const test::TestBook unsignedBook;
    EXPECT_EQ(ViewerBook(unsignedBook.Path(), Key).Signature().Line(), "Not signed");
}

TEST(SignedBook, ASignatureThatNoLongerHoldsIsNamed)
{
    QTemporaryDir keys;
    const test::TestBook signedBook({.SigningKeyFile = test::NewKeyFile(keys.path(), QStringLiteral("Press"))});
    ChangeSignersName(signedBook.Path());
    const ViewerBook book(signedBook.Path(), Key);
    EXPECT_EQ(book.Signature().verdict, signature::Verdict::Failed);
    EXPECT_EQ(book.Signature().keyName, "press");  // the changed name the signature does not cover
    EXPECT_NE(book.Signature().problem.find("does not match the book: it was changed after it was signed"),
              std::string::npos)
        << book.Signature().problem;
}
