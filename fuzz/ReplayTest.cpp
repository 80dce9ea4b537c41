// Replays every fuzz target's seeds and committed regression inputs in the
// ordinary test run: a fault fixed once stays fixed without a fuzzer build.
#include "Targets.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pw;

namespace {

// Runs each target over its built-in seeds and over the files in the regression subfolder that
// bears its name. FuzzReplay takes one target as its parameter, so a failure is reported under
// that target. A separate test goes the other way, from folders to targets, to catch a misnamed
// folder.
QDir RegressionFolder()
{
    return QDir(QStringLiteral(PW_FUZZ_REGRESSIONS));
}

class FuzzReplay : public testing::TestWithParam<const fuzz::Target*> {};

TEST_P(FuzzReplay, SeedsRunCleanly)
{
    const QList<QByteArray> seeds = GetParam()->Seeds();
    EXPECT_FALSE(seeds.isEmpty());
    for (const QByteArray& seed : seeds) {
        EXPECT_LE(seed.size(), GetParam()->MaxLength) << "a seed longer than the runs try";
        GetParam()->Run(seed);
    }
}

TEST_P(FuzzReplay, RegressionInputsRunCleanly)
{
    // A target without a folder gets an empty list and passes, so no folder is needed until there
    // is an input to keep.
    const QDir folder(RegressionFolder().filePath(QString::fromLatin1(GetParam()->Name)));
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
        SCOPED_TRACE(qPrintable(file.fileName()));
        GetParam()->Run(file.readAll());
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn([] {
                             std::vector<const fuzz::Target*> targets;
                             // Only addresses are collected, so AllTargets has to refer to objects
                             // that outlive the tests.
                             for (const fuzz::Target& target : fuzz::AllTargets())
                                 targets.push_back(&target);
                             return targets;
                         }()),
                         [](const testing::TestParamInfo<const fuzz::Target*>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name must be unique, which binds the targets' names.
                             return std::string(info.param->Name);
                         });

// A folder named after no target would be skipped silently.
TEST(FuzzRegressions, EveryFolderNamesATarget)
{
    for (const QString& name : RegressionFolder().entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_NE(fuzz::FindTarget(name.toStdString()), nullptr) << qPrintable(name);
}

}  // namespace
