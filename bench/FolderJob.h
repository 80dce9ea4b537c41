// The compile job pwbook build makes of a folder, for the benchmarks that
// time a compile.
#pragma once

#include "compile/CompileBook.h"
#include "compile/SourceTree.h"
#include "project/NewProject.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"

#include "InstallValues.h"

// Every file of `folder` packed into `book` behind `viewer` at `level`.
inline pw::CompileJob FolderJob(const QString& folder, const QString& book, const QString& viewer, int level)
{
    using namespace pw;
    std::unique_ptr<TreeModel> tree = NewSourceTree();
    LoadSourceFolder(*tree, folder);
    ChooseStartPage(*tree);
    CompileJob job;
    job.Settings = NewProjectSettings();
    job.Settings.SourceInfo.SetSourceFolder(folder);
    job.Settings.SourceInfo.SetOutputFile(book);
    job.Settings.SourceInfo.SetCompressLevel(quint8(level));
    job.Settings.SourceInfo.SetStartFile(GetStartPage(*tree, folder));
    job.Settings.SourceTree = WriteTreeStream(*tree);
    job.IncludeList = GetIncludeList(*tree);
    job.SearchList = GetSearchList(*tree);
    job.ViewerImagePath = viewer;
    job.BookKey = install::BookKey;
    return job;
}
