// The body and the seeds of each fuzz target; Targets.cpp lists them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace pw::fuzz {

// Pairs a Run function, which takes one fuzz input, with a Seeds function, which returns starting
// inputs for it. Targets.cpp keeps the pairs as plain function pointers in its table, so the
// signatures here have to match the Run and Seeds members of Target. A new pair is reached only
// through a row there, and the size in that array's type has to grow with it.
void RunContainer(QByteArrayView input);
QList<QByteArray> ContainerSeeds();
void RunDecompress(QByteArrayView input);
QList<QByteArray> DecompressSeeds();
void RunDecipher(QByteArrayView input);
QList<QByteArray> DecipherSeeds();
void RunBook(QByteArrayView input);
QList<QByteArray> BookSeeds();
void RunArchive(QByteArrayView input);
QList<QByteArray> ArchiveSeeds();
void RunDigest(QByteArrayView input);
QList<QByteArray> DigestSeeds();
void RunProgramDigest(QByteArrayView input);
QList<QByteArray> ProgramDigestSeeds();

void RunTree(QByteArrayView input);
QList<QByteArray> TreeSeeds();

void RunLegacy(QByteArrayView input);
QList<QByteArray> LegacySeeds();
void RunHtml(QByteArrayView input);
QList<QByteArray> HtmlSeeds();
void RunPageScan(QByteArrayView input);
QList<QByteArray> PageScanSeeds();
void RunSearchIndex(QByteArrayView input);
QList<QByteArray> SearchIndexSeeds();
void RunSearchParts(QByteArrayView input);
QList<QByteArray> SearchPartsSeeds();
void RunIni(QByteArrayView input);
QList<QByteArray> IniSeeds();

void RunJpeg(QByteArrayView input);
QList<QByteArray> JpegSeeds();

void RunViewer(QByteArrayView input);
QList<QByteArray> ViewerSeeds();
void RunIcon(QByteArrayView input);
QList<QByteArray> IconSeeds();

void RunServe(QByteArrayView input);
QList<QByteArray> ServeSeeds();

// The first input byte picks the reader, so seeds carry it too.
void RunSignature(QByteArrayView input);
QList<QByteArray> SignatureSeeds();

}  // namespace pw::fuzz
