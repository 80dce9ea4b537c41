// Fuzz target for the tree stream, read into both trees the project keeps.
#include "TargetBodies.h"
#include "Targets.h"

#include "Error.h"
#include "compile/SourceTree.h"
#include "tree/TocTree.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"

#include <memory>

namespace pw::fuzz {

namespace {

// A stream that reads writes back to one that reads and writes back the same.
void ReadIntoTree(QByteArrayView input, std::unique_ptr<TreeModel> (*newTree)())
{
    // The factory is called twice, here and for the second read, so both reads start from a fresh
    // tree of the same kind.
    const std::unique_ptr<TreeModel> tree = newTree();
    try {
        ReadTreeStream(input, *tree);
    } catch (const Error&) {
        // Refused input is a normal outcome and ends the run for this tree kind only.
        return;
    }
    // The comparison is between two written forms, not with the input, so a stream laid out
    // differently from the writer's own still passes.
    const QByteArray written = WriteTreeStream(*tree);
    const std::unique_ptr<TreeModel> reread = newTree();
    // This read stands outside the try on purpose of the check: an Error thrown over the writer's
    // own output escapes and counts as a crash.
    ReadTreeStream(written, *reread);
    Require(WriteTreeStream(*reread) == written, "a tree stream read back writes different bytes");
}

// Nodes are added as eBook, pics, index.html and a picture with a non-ASCII name; the last step
// then takes index.html from eBook into pics.
std::unique_ptr<TreeModel> FileTree()
{
    std::unique_ptr<TreeModel> tree = NewSourceTree();
    TreeNode* root = tree->AddChild(nullptr);
    tree->SetCell(root, SourceColumn::Source, QStringLiteral("eBook"));
    TreeNode* folder = tree->AddChild(root);
    tree->SetCell(folder, SourceColumn::Source, QStringLiteral("pics"));
    tree->SetCell(folder, SourceColumn::IsDir, true);
    TreeNode* page = tree->AddChild(root);
    tree->SetCell(page, SourceColumn::Source, QStringLiteral("index.html"));
    tree->SetCell(page, SourceColumn::StartPage, true);
    // One false beside the true cells puts both boolean values into the seed.
    tree->SetCell(page, SourceColumn::Search, false);
    tree->SetCell(page, SourceColumn::Include, true);
    tree->SetCell(page, SourceColumn::RealPath, QStringLiteral("/home/ann/site/index.html"));
    tree->SetCell(tree->AddChild(folder), SourceColumn::Source, QStringLiteral("\u00e9t\u00e9.jpg"));
    tree->Move(page, folder, 0);  // the flat order now differs from the display order
    return tree;
}

std::unique_ptr<TreeModel> Contents()
{
    std::unique_ptr<TreeModel> tree = NewTocTree();
    TreeNode* top = tree->AddChild(nullptr);
    tree->SetCell(top, TocColumn::Toc, QStringLiteral("Contents"));
    TreeNode* chapter = tree->AddChild(top);
    tree->SetCell(chapter, TocColumn::Toc, QStringLiteral("Chapter \u4e2d"));
    tree->SetCell(chapter, TocColumn::ResPath, QStringLiteral("ch1.html"));
    tree->SetCell(tree->AddChild(chapter), TocColumn::Toc, QString());
    // A second top-level node with no cell set, next to one whose text was set to an empty string.
    tree->AddChild(nullptr);
    return tree;
}

}  // namespace

void RunTree(QByteArrayView input)
{
    // ReadIntoTree swallows a refusal, so the second tree kind still gets the same bytes.
    ReadIntoTree(input, NewSourceTree);
    ReadIntoTree(input, NewTocTree);
}

QList<QByteArray> TreeSeeds()
{
    return {WriteTreeStream(*NewSourceTree()), WriteTreeStream(*FileTree()), WriteTreeStream(*NewTocTree()),
            WriteTreeStream(*Contents())};
}

}  // namespace pw::fuzz
