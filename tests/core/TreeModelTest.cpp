// The tree model (hierarchy, flat list, cells, notifications) and its stream.
#include "Error.h"
#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <random>

using namespace pw;

namespace {

// Title is column 0 and Mark is column 1, so the tests can address a cell by name or by number.
// TocHead writes the same two names in the same order; the reader refuses a stream whose columns
// differ from the tree's.
const QStringList TocColumns{"Title", "Mark"};

// Each state gets its own text: an empty cell gives -, an empty text gives '', and the quotes keep
// the text T apart from the Boolean T. A comparison of descriptions therefore notices a cell that
// changed its kind.
std::string CellText(const TreeCell& cell)
{
    switch (cell.Kind()) {
    case CellKind::Empty:
        return "-";
    case CellKind::Boolean:
        return cell.IsTrue() ? "T" : "F";
    case CellKind::Text:
        return "'" + cell.Text().toStdString() + "'";
    }
    // Reached only when Kind() returns a value that no case names. Without a default label, a
    // compiler can still warn about an enumerator that has no case.
    return "?";
}

// The whole tree in flat order: each node's parent (by flat position), row
// and cells. Two trees with the same description are the same tree.
std::string Describe(const TreeModel& tree)
{
    std::string text;
    for (const TreeNode* node : tree.Nodes()) {
        text += node->Parent() ? std::to_string(node->Parent()->FlatPosition()) : "top";
        text += "/" + std::to_string(node->Row());
        for (int column = 0; column < tree.Columns().size(); ++column)
            text += " " + CellText(node->Cell(column));
        text += "\n";
    }
    return text;
}

// Every cached position and row agrees with the lists, and the hierarchy
// reaches exactly the nodes of the flat list.
void ExpectConsistent(const TreeModel& tree)
{
    // A failed ASSERT leaves this function, not the test that called it. Callers that must stop
    // there wrap the call in ASSERT_NO_FATAL_FAILURE.
    int position = 0;
    for (const TreeNode* node : tree.Nodes()) {
        // The macro evaluates its arguments once, so the increment inside it is sound.
        ASSERT_EQ(node->FlatPosition(), position++);
        ASSERT_EQ(tree.Child(node->Parent(), node->Row()), node);
    }
    int reached = 0;
    // An explicit stack takes the place of recursion, so a deep tree costs heap memory and not
    // call stack. The order of the visits is free, as only their number is compared.
    std::vector<const TreeNode*> pending;
    for (int row = 0; row < tree.ChildCount(nullptr); ++row)
        pending.push_back(tree.Child(nullptr, row));
    while (!pending.empty()) {
        const TreeNode* node = pending.back();
        pending.pop_back();
        ++reached;
        for (int row = 0; row < node->ChildCount(); ++row) {
            // The loop above went from a node to its parent's list. This goes the other way and
            // notices a node listed under a parent that it does not name.
            ASSERT_EQ(node->Child(row)->Parent(), node);
            pending.push_back(node->Child(row));
        }
    }
    // Nodes that form a ring cut off from the top level can pass both checks above, but the walk
    // never reaches them and the count comes out too low.
    ASSERT_EQ(reached, tree.NodeCount());
}

std::vector<const TreeNode*> ChildrenOf(const TreeModel& tree, const TreeNode* parent)
{
    // A null parent stands for the top level. The pointers are compared by identity, so an
    // expected list names the very nodes as well as their order.
    std::vector<const TreeNode*> children;
    for (int row = 0; row < tree.ChildCount(parent); ++row)
        children.push_back(tree.Child(parent, row));
    return children;
}

std::vector<const TreeNode*> FlatList(const TreeModel& tree)
{
    // Kept in a variable so that begin and end come from the same range object.
    auto nodes = tree.Nodes();
    return {nodes.begin(), nodes.end()};
}

// Turns each notification into a line of text at once, because rows and flat positions change with
// later edits and a removed node can no longer be asked. The constructor does not attach the
// recorder: a test calls SetObserver itself, after building the tree where the building should
// stay out of the record.
class Recorder final : public TreeObserver {
public:
    explicit Recorder(const TreeModel& tree) : m_tree(tree) {}
    std::vector<std::string> events;

    void AboutToInsert(TreeNode* parent, int row) override
    {
        Add("insert under " + Name(parent) + " at " + std::to_string(row));
    }
    void Inserted(TreeNode* node) override { Add("inserted " + Name(node)); }
    // The row is read here, while the node still stands in its parent's list; Removed is given no
    // node to ask.
    void AboutToRemove(TreeNode* node) override { Add("remove " + Name(node) + " at " + std::to_string(node->Row())); }
    void Removed() override { Add("removed"); }
    void AboutToMove(TreeNode* node, TreeNode* newParent, int row) override
    {
        Add("move " + Name(node) + " to " + Name(newParent) + " at " + std::to_string(row));
    }
    void Moved(TreeNode* node) override { Add("moved " + Name(node) + " to row " + std::to_string(node->Row())); }
    void CellChanged(TreeNode* node, int column) override { Add("cell " + Name(node) + " " + std::to_string(column)); }
    void AboutToReset() override { Add("reset"); }
    // A reset names no node, so the count comes from the tree and shows which content is in place
    // when this call arrives.
    void Reset() override { Add("reset done, " + std::to_string(m_tree.NodeCount()) + " nodes"); }

private:
    // The flat position, unlike the row, survives a move, so the same number names a node before
    // and after it.
    static std::string Name(const TreeNode* node) { return node ? "#" + std::to_string(node->FlatPosition()) : "top"; }
    void Add(std::string event) { events.push_back(std::move(event)); }
    const TreeModel& m_tree;
};

// A tree that took every kind of edit: inserts at both ends, insert-before,
// moves across levels and a deleted subtree, with every kind of cell.
void BuildEditedTree(TreeModel& tree)
{
    TreeNode* book = tree.AddChild(nullptr);
    tree.SetCell(book, "Title", "eBook");
    TreeNode* one = tree.AddChild(book);
    TreeNode* two = tree.AddChild(book);
    // zero stands directly before one under book, yet its flat position is 3, after book, one and
    // two at 0, 1 and 2.
    TreeNode* zero = tree.InsertBefore(one);
    TreeNode* doomed = tree.AddChild(two);
    tree.AddChild(doomed);
    TreeNode* deep = tree.AddChild(one);
    TreeNode* loose = tree.AddChild(nullptr);
    tree.Move(loose, deep, 0);  // an early node below later ones
    // The children of book go from zero, one, two to two, zero, one.
    tree.Move(two, book, 0);
    tree.Move(doomed, one, 0);
    // Takes flat positions 4 and 5 out together with the child of doomed, so deep slides from 6 to
    // 4 and loose from 7 to 5.
    tree.Delete(doomed);
    // Gets flat position 6 as the seventh and last node, but row 0 under book. Flat order and
    // displayed order now differ clearly, which a stream has to preserve.
    TreeNode* late = tree.InsertBefore(two);
    // The three characters take two, three and four bytes in UTF-8, and the last is a surrogate
    // pair in a QString, so a length counted in characters would not fit the stored bytes.
    tree.SetCell(one, "Title", QStringLiteral("Chapter \u00e9\u4e2d\U0001F600"));
    tree.SetCell(one, "Mark", true);
    tree.SetCell(two, "Title", "");  // an empty text is not an empty cell
    tree.SetCell(two, "Mark", false);
    // Some decoders swallow a leading byte order mark; the round trip would then lose the first
    // character of this text.
    tree.SetCell(zero, "Title", QStringLiteral("\ufeffstarts with a byte order mark"));
    tree.SetCell(deep, 1, true);
    tree.SetCell(late, 0, "new");
    tree.SetCell(loose, 0, "moved below a later node");
}

}  // namespace

// ---------------------------------------------------------------- the model

TEST(TreeModel, NewNodesJoinTheFlatListAtItsEndWhereverTheyArePlaced)
{
    TreeModel tree(TocColumns);
    TreeNode* root = tree.AddChild(nullptr);
    TreeNode* a = tree.AddChild(root);
    TreeNode* b = tree.AddChild(root);
    // Inserting before a makes c the first child of root, but three nodes exist already, so its
    // flat position is 3.
    TreeNode* c = tree.InsertBefore(a);
    TreeNode* d = tree.AddChild(a);
    TreeNode* e = tree.AddChild(nullptr);
    // The newest node closes the flat list and at the same time opens the top level.
    TreeNode* f = tree.InsertBefore(root);

    EXPECT_EQ(FlatList(tree), (std::vector<const TreeNode*>{root, a, b, c, d, e, f}));
    EXPECT_EQ(ChildrenOf(tree, nullptr), (std::vector<const TreeNode*>{f, root, e}));
    EXPECT_EQ(ChildrenOf(tree, root), (std::vector<const TreeNode*>{c, a, b}));
    EXPECT_EQ(d->Parent(), a);
    EXPECT_EQ(root->Parent(), nullptr);
    // Levels count from 0 at the top: root is 0, a is 1 and d is 2.
    EXPECT_EQ(d->Level(), 2);
    EXPECT_EQ(tree.NodeAt(3), c);
    ExpectConsistent(tree);
}

TEST(TreeModel, MovingCarriesTheSubtreeAndKeepsTheFlatOrder)
{
    TreeModel tree(TocColumns);
    TreeNode* root = tree.AddChild(nullptr);
    TreeNode* a = tree.AddChild(root);
    TreeNode* b = tree.AddChild(root);
    TreeNode* c = tree.AddChild(root);
    TreeNode* a1 = tree.AddChild(a);
    // Taken once, before the first move. The comparison at the end covers all five moves, since
    // none of them may touch the flat order.
    const auto flat = FlatList(tree);

    // Rows count the new parent's children before the move.
    tree.Move(c, root, 0);  // a folder met in a scan goes to the front
    EXPECT_EQ(ChildrenOf(tree, root), (std::vector<const TreeNode*>{c, a, b}));
    // The children are c, a, b, and row 2 is the gap before b with c still counted. Once c has
    // left its old place it ends up at row 1, not 2.
    tree.Move(c, root, 2);  // down one place: before b as it stands
    EXPECT_EQ(ChildrenOf(tree, root), (std::vector<const TreeNode*>{a, c, b}));
    // Three children allow the rows 0 to 3, and 3 means behind the last one. After the move a
    // stands at row 2.
    tree.Move(a, root, 3);  // to the end
    EXPECT_EQ(ChildrenOf(tree, root), (std::vector<const TreeNode*>{c, b, a}));
    // a1 is not mentioned in the call but comes along: its parent stays a, while its level rises
    // from 2 to 3 because a now stands one level deeper.
    tree.Move(a, b, 0);  // into another parent, children and all
    EXPECT_EQ(ChildrenOf(tree, root), (std::vector<const TreeNode*>{c, b}));
    EXPECT_EQ(ChildrenOf(tree, b), (std::vector<const TreeNode*>{a}));
    EXPECT_EQ(a1->Parent(), a);
    EXPECT_EQ(a1->Level(), 3);
    // A null parent moves the node to the top level, here in front of root.
    tree.Move(a, nullptr, 0);  // out to the top level
    EXPECT_EQ(ChildrenOf(tree, nullptr), (std::vector<const TreeNode*>{a, root}));

    EXPECT_EQ(FlatList(tree), flat);
    ExpectConsistent(tree);
}

TEST(TreeModel, MovingANodeWhereItIsDoesNothingAndBelowItselfIsRefused)
{
    TreeModel tree(TocColumns);
    TreeNode* root = tree.AddChild(nullptr);
    TreeNode* a = tree.AddChild(root);
    TreeNode* a1 = tree.AddChild(a);
    tree.AddChild(root);
    // Attached after the tree is built, so an event in the list can only come from the moves
    // below.
    Recorder recorder(tree);
    tree.SetObserver(&recorder);
    const std::string before = Describe(tree);

    // a stands at row 0, so the gaps 0 and 1, directly before and directly after it, both mean the
    // place it already has.
    tree.Move(a, root, 0);  // before itself
    tree.Move(a, root, 1);  // before its next sibling
    // The new parent may be neither the node itself nor, as in the next line, a node further down
    // in its subtree; either would cut a ring out of the hierarchy.
    EXPECT_THROW(tree.Move(a, a, 0), Error);
    EXPECT_THROW(tree.Move(root, a1, 0), Error);
    // root has two children, so 0 to 2 are valid rows, and 3 and -1 are the nearest values
    // outside.
    EXPECT_THROW(tree.Move(a, root, 3), Error);
    EXPECT_THROW(tree.Move(a, root, -1), Error);

    EXPECT_EQ(Describe(tree), before);
    // A refused move must throw before it notifies. An observer that heard AboutToMove without
    // Moved would wait for a change that never comes.
    EXPECT_TRUE(recorder.events.empty());
}

TEST(TreeModel, DeletingASubtreeClosesTheGapsInTheFlatList)
{
    TreeModel tree(TocColumns);
    TreeNode* root = tree.AddChild(nullptr);
    TreeNode* a = tree.AddChild(root);
    TreeNode* b = tree.AddChild(root);
    TreeNode* a1 = tree.AddChild(a);
    TreeNode* c = tree.AddChild(root);
    TreeNode* a2 = tree.AddChild(b);
    tree.Move(a2, a1, 0);  // a's subtree is now spread over positions 1, 3 and 5
    TreeNode* d = tree.AddChild(root);

    // Positions 1, 3 and 5 disappear, so b, c and d slide from 2, 4 and 6 to 1, 2 and 3. Erasing
    // one contiguous run would take the wrong nodes, as a subtree can lie scattered in the flat
    // list.
    tree.Delete(a);

    EXPECT_EQ(FlatList(tree), (std::vector<const TreeNode*>{root, b, c, d}));
    EXPECT_EQ(ChildrenOf(tree, root), (std::vector<const TreeNode*>{b, c, d}));
    EXPECT_EQ(d->FlatPosition(), 3);
    // Rows close up as well: c was the third child of root and is now the second.
    EXPECT_EQ(c->Row(), 1);
    ExpectConsistent(tree);

    tree.Clear();
    EXPECT_EQ(tree.NodeCount(), 0);
    EXPECT_EQ(tree.ChildCount(nullptr), 0);
}

TEST(TreeModel, CellsAreTypedAndReachedByNameOrIndex)
{
    TreeModel tree({"Source", "StartFile", "Search", "Include", "RealPath", "IsDir"});
    TreeNode* node = tree.AddChild(nullptr);
    // In C++ a string literal converts to bool more readily than to a class such as QString.
    // Without an overload of its own it would become the Boolean True.
    tree.SetCell(node, "Source", "index.html");  // a literal is text
    tree.SetCell(node, "Include", true);
    tree.SetCell(node, 1, false);

    EXPECT_EQ(tree.ColumnIndex("Include"), 3);
    // Names are compared with their letter case. An unknown name gives -1 here, while Cell and
    // SetCell throw for it.
    EXPECT_EQ(tree.ColumnIndex("include"), -1);
    EXPECT_EQ(node->Cell("Source").Text(), "index.html");
    EXPECT_EQ(node->Cell(0), TreeCell(QStringLiteral("index.html")));
    EXPECT_TRUE(node->Cell("Include").IsTrue());
    EXPECT_TRUE(node->Cell("StartFile").IsFalse());
    // Nothing is neither True nor False.
    EXPECT_TRUE(node->Cell("Search").IsEmpty());
    EXPECT_FALSE(node->Cell("Search").IsTrue());
    EXPECT_FALSE(node->Cell("Search").IsFalse());
    EXPECT_NE(TreeCell(""), TreeCell());
    EXPECT_NE(TreeCell(false), TreeCell());

    // A name that is only the beginning of a column name, here of StartFile, does not count as a
    // match.
    EXPECT_THROW(node->Cell("Start"), Error);
    // Six columns have the indexes 0 to 5, so 6 is the first one outside.
    EXPECT_THROW(node->Cell(6), Error);
    EXPECT_THROW(tree.SetCell(node, "Start", true), Error);
    // With a repeated name, a look-up by name could not tell the two columns apart, so the
    // constructor refuses the list.
    EXPECT_THROW(TreeModel({"A", "B", "A"}), Error);
}

TEST(TreeModel, NodesOfAnotherTreeAreRefused)
{
    // Both trees have the same columns, so a refusal below can only come from the owner of the
    // node.
    TreeModel tree(TocColumns), other(TocColumns);
    TreeNode* stranger = other.AddChild(nullptr);
    TreeNode* own = tree.AddChild(nullptr);
    EXPECT_THROW(tree.AddChild(stranger), Error);
    EXPECT_THROW(tree.Delete(stranger), Error);
    // The moved node belongs to the tree, the new parent does not; both have to be checked.
    EXPECT_THROW(tree.Move(own, stranger, 0), Error);
    EXPECT_THROW(tree.SetCell(stranger, 0, true), Error);
    EXPECT_EQ(tree.NodeCount(), 1);
    EXPECT_EQ(other.NodeCount(), 1);
}

TEST(TreeModel, FindNodeLooksInFlatOrderFromAPosition)
{
    TreeModel tree(TocColumns);
    TreeNode* root = tree.AddChild(nullptr);
    tree.SetCell(root, "Mark", true);
    TreeNode* later = tree.AddChild(root);
    TreeNode* earlier = tree.InsertBefore(later);
    tree.SetCell(later, "Mark", true);
    tree.SetCell(earlier, "Mark", true);
    const auto marked = [](const TreeNode& node) { return node.Cell("Mark").IsTrue(); };

    EXPECT_EQ(tree.FindNode(marked), root);
    // The search starts at the given position and includes it. later is at 1 and earlier at 2, so
    // later is found although earlier stands above it under root.
    EXPECT_EQ(tree.FindNode(marked, 1), later);  // flat order, not the order shown
    // Position 3 equals the node count. Searching from the end finds nothing and is no error.
    EXPECT_EQ(tree.FindNode(marked, 3), nullptr);
}

TEST(TreeModel, ObserverHearsEveryChangeBeforeAndAfter)
{
    TreeModel tree(TocColumns);
    Recorder recorder(tree);
    tree.SetObserver(&recorder);
    TreeNode* root = tree.AddChild(nullptr);
    TreeNode* a = tree.AddChild(root);
    TreeNode* b = tree.InsertBefore(a);
    // The children of root are b, a. The announcement carries the requested row 2, counted before
    // the move, and the report afterwards carries the row b really has, which is 1.
    tree.Move(b, root, 2);
    tree.SetCell(a, "Mark", true);
    tree.SetCell(a, "Mark", true);  // no change, no news
    tree.Delete(b);
    // Clearing is told as one reset, not as a removal for each node.
    tree.Clear();

    EXPECT_EQ(recorder.events, (std::vector<std::string>{
                                   "insert under top at 0",
                                   "inserted #0",
                                   "insert under #0 at 0",
                                   "inserted #1",
                                   "insert under #0 at 0",
                                   "inserted #2",
                                   "move #2 to #0 at 2",
                                   "moved #2 to row 1",
                                   "cell #1 1",
                                   "remove #2 at 1",
                                   "removed",
                                   "reset",
                                   "reset done, 0 nodes",
                               }));
}

// ---------------------------------------------------------------- the stream

namespace {

// Little-endian fields for hand-built streams.
struct Bytes {
    QByteArray data;
    // Returns the object itself, so a stream can be written as one chain whose calls stand in the
    // order of the bytes.
    Bytes& Raw(const QByteArray& bytes)
    {
        data += bytes;
        return *this;
    }
    Bytes& U8(quint8 value)
    {
        data += char(value);
        return *this;
    }
    Bytes& U16(quint16 value) { return Number(value); }
    Bytes& U32(quint32 value) { return Number(value); }
    // The prefix counts bytes, not characters, and takes four bytes itself: Text("y") adds five.
    Bytes& Text(const QByteArray& utf8)
    {
        U32(quint32(utf8.size()));
        return Raw(utf8);
    }

private:
    // The type of the argument fixes the width, so U16(1) adds the bytes 01 00 and U32(1) adds 01
    // 00 00 00, whatever the byte order of the machine.
    template <typename Int>
    Bytes& Number(Int value)
    {
        char le[sizeof value];
        qToLittleEndian(value, le);
        data.append(le, sizeof value);
        return *this;
    }
};

// Magic, version 1 and the columns "Title" and "Mark".
Bytes TocHead()
{
    // The chain yields an lvalue reference to the temporary, so std::move is needed to avoid a
    // copy. The head is 4 + 2 + 4 + 9 + 8 = 27 bytes long, which puts the node count at offset 27,
    // the top-level count at 31 and the first node at 35.
    return std::move(Bytes().Raw("PWTR").U16(1).U32(2).Text("Title").Text("Mark"));
}

// `count` nodes with empty cells in one line: the first at the top level,
// each next one the only child of the one before.
QByteArray Chain(quint32 count)
{
    Bytes bytes = TocHead();
    bytes.U32(count).U32(1);
    // A node takes ten bytes here: flat position, child count and two cell kinds. Chain(2) writes
    // node 0 with one child and node 1 with none.
    for (quint32 node = 0; node < count; ++node)
        bytes.U32(node).U32(node + 1 < count ? 1 : 0).U8(0).U8(0);
    return bytes.data;
}

}  // namespace

TEST(TreeStream, RoundTripRestoresHierarchyFlatOrderAndEveryCell)
{
    TreeModel tree(TocColumns), copy(TocColumns);
    BuildEditedTree(tree);
    const QByteArray stream = WriteTreeStream(tree);

    ReadTreeStream(stream, copy);

    EXPECT_EQ(Describe(copy), Describe(tree));
    ExpectConsistent(copy);
    // Writing the copy must give the same bytes, which also covers details that Describe might not
    // show.
    EXPECT_EQ(WriteTreeStream(copy), stream);
    EXPECT_EQ(WriteTreeStream(tree), stream);
}

TEST(TreeStream, LayoutIsTheDocumentedOne)
{
    // The worked example of docs/formats/tree-stream.md.
    TreeModel tree(TocColumns);
    TreeNode* x = tree.AddChild(nullptr);
    TreeNode* y = tree.AddChild(nullptr);
    // y gets row 0 but keeps flat position 1. The stream lists nodes parent first in displayed
    // order, so y, z, x appear with the positions 1, 2, 0.
    tree.Move(y, nullptr, 0);
    TreeNode* z = tree.AddChild(y);
    tree.SetCell(y, "Title", "y");
    tree.SetCell(y, "Mark", false);
    tree.SetCell(z, "Mark", true);
    tree.SetCell(x, "Title", "");

    const QByteArray expected = Bytes()
                                    .Raw("PWTR")
                                    .U16(1)  // magic, version
                                    .U32(2)
                                    .Text("Title")
                                    .Text("Mark")  // columns
                                    .U32(3)
                                    .U32(2)  // node count, top-level count
                                    .U32(1)
                                    .U32(1)
                                    .U8(2)
                                    .Text("y")
                                    .U8(1)
                                    .U8(0)  // y: flat 1, one child; "y", False
                                    .U32(2)
                                    .U32(0)
                                    .U8(0)
                                    .U8(1)
                                    .U8(1)  // z: flat 2; empty, True
                                    .U32(0)
                                    .U32(0)
                                    .U8(2)
                                    .Text("")
                                    .U8(0)  // x: flat 0; "", empty
                                    .data;
    // Compared as hexadecimal text, so a failure shows the differing bytes in readable form.
    EXPECT_EQ(WriteTreeStream(tree).toHex(' '), expected.toHex(' '));

    tree.Clear();
    // Clearing keeps the columns, so the head remains, followed by two zero counts.
    EXPECT_EQ(WriteTreeStream(tree).toHex(' '), TocHead().U32(0).U32(0).data.toHex(' '));
}

TEST(TreeStream, ReadingReplacesTheWholeTreeInOneReset)
{
    TreeModel tree(TocColumns), empty(TocColumns);
    BuildEditedTree(tree);
    Recorder recorder(tree);
    tree.SetObserver(&recorder);

    ReadTreeStream(WriteTreeStream(empty), tree);

    EXPECT_EQ(tree.NodeCount(), 0);
    EXPECT_EQ(tree.ChildCount(nullptr), 0);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"reset", "reset done, 0 nodes"}));
}

TEST(TreeStream, RandomEditsSurviveTheRoundTrip)
{
    // A fixed seed makes a failing step come back in the next run of the same build.
    std::mt19937 random(20261215);
    TreeModel tree(TocColumns);
    // Gives 0 to count - 1. The count must not be zero, as the remainder would then be undefined;
    // the two uses below test it first.
    const auto pick = [&](int count) { return int(random() % unsigned(count)); };
    for (int step = 0; step < 400; ++step) {
        const int count = tree.NodeCount();
        TreeNode* some = count ? tree.NodeAt(pick(count)) : nullptr;
        // An empty tree has no node to edit, so case 0 is forced, and some is null there, which
        // adds at the top level.
        switch (count ? pick(7) : 0) {
        case 0:
        case 1:
            tree.AddChild(pick(4) ? some : nullptr);
            break;
        case 2:
            tree.InsertBefore(some);
            break;
        case 3:
            // Deletes in one of five such steps only, because one deletion can take a large
            // subtree and the tree should have a chance to grow.
            if (pick(5) == 0)
                tree.Delete(some);
            break;
        case 4:
            tree.SetCell(some, pick(2), pick(2) ? TreeCell(bool(pick(2))) : TreeCell(QString::number(step)));
            break;
        // Takes the values 5 and 6, so a move is twice as likely as an insertion before a node.
        default: {
            TreeNode* parent = pick(5) ? tree.NodeAt(pick(count)) : nullptr;
            try {
                // The row runs from 0 to the child count inclusive, so it is valid in itself and a
                // refusal comes from the choice of the parent.
                tree.Move(some, parent, pick(tree.ChildCount(parent) + 1));
            } catch (const Error&) {
                // moving below itself: refused, nothing changed
            }
        }
        }
        ASSERT_NO_FATAL_FAILURE(ExpectConsistent(tree)) << "step " << step;
    }
    TreeModel copy(TocColumns);
    ReadTreeStream(WriteTreeStream(tree), copy);
    EXPECT_EQ(Describe(copy), Describe(tree));
}

TEST(TreeStream, DepthUpToTheLimitIsKeptAndBeyondItRefused)
{
    TreeModel tree(TocColumns);
    ReadTreeStream(Chain(MaxTreeDepth), tree);
    // The levels start at 0, so a line of MaxTreeDepth nodes ends at level MaxTreeDepth - 1.
    EXPECT_EQ(tree.NodeAt(MaxTreeDepth - 1)->Level(), MaxTreeDepth - 1);
    EXPECT_EQ(WriteTreeStream(tree), Chain(MaxTreeDepth));

    EXPECT_THROW(ReadTreeStream(Chain(MaxTreeDepth + 1), tree), Error);
    // Relies on the refused read having left the full chain in place. The model itself accepts a
    // deeper node; it is the writer that refuses, so it produces no stream the reader would
    // reject.
    tree.AddChild(tree.NodeAt(MaxTreeDepth - 1));
    EXPECT_THROW(WriteTreeStream(tree), Error);
}

// A damaged stream is refused with its offset, and the tree stays as it was.
TEST(TreeStream, EveryTruncationIsRefused)
{
    TreeModel source(TocColumns), tree(TocColumns);
    BuildEditedTree(source);
    BuildEditedTree(tree);
    const std::string before = Describe(tree);
    const QByteArray stream = WriteTreeStream(source);
    // Stops one byte short of the full length, since the complete stream is valid.
    for (qsizetype length = 0; length < stream.size(); ++length) {
        EXPECT_THROW(ReadTreeStream(stream.first(length), tree), Error) << length;
        // Ends the test at the first change, as the later comparisons would repeat the same
        // failure.
        ASSERT_EQ(Describe(tree), before) << length;
    }
}

TEST(TreeStream, HostileFieldsAreRefusedAtTheirOffset)
{
    // The message is a fragment that includes the offset, so a case refused for another reason or
    // at another field fails too.
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;
    };
    // The largest value a 32-bit field can hold. A bounds check that added to it in 32 bits would
    // wrap round to a small number and pass.
    const quint32 huge = 0xFFFFFFFF;
    // Offsets follow from the layout. After the 27 bytes of TocHead the first node has its flat
    // position at 35, its child count at 39, its first cell kind at 43 and the value at 44. A
    // second node after two empty cells starts at 45, and the bytes of a text follow its length at
    // 48.
    const Case cases[] = {
        {"wrong magic", Bytes().Raw("PWTX").U16(1).U32(0).U32(0).U32(0).data, "offset 0: it does not begin with"},
        {"future version", Bytes().Raw("PWTR").U16(2).U32(0).U32(0).U32(0).data, "offset 4: version 2"},
        {"column count past the cap", Bytes().Raw("PWTR").U16(1).U32(257).data,
         "offset 6: the column count 257 exceeds"},
        {"column count past the end", Bytes().Raw("PWTR").U16(1).U32(3).Text("a").Text("b").data,
         "offset 6: the column count 3 is more"},
        {"column name longer than the rest", Bytes().Raw("PWTR").U16(1).U32(1).U32(huge).data,
         "offset 14: the column name needs 4294967295 bytes"},
        {"other columns", Bytes().Raw("PWTR").U16(1).U32(1).Text("Title").U32(0).U32(0).data,
         "offset 6: it holds the columns \"Title\""},
        {"node count past the cap", TocHead().U32(MaxTreeNodes + 1).data, "offset 27: the node count 1048577 exceeds"},
        {"node count past the end", TocHead().U32(2).U32(1).U32(0).U32(0).U8(0).U8(0).data,
         "offset 27: the node count 2 is more"},
        {"more top-level nodes than nodes", TocHead().U32(1).U32(2).U32(0).U32(0).U8(0).U8(0).data,
         "offset 31: 2 top-level nodes among 1"},
        {"flat position out of range", TocHead().U32(1).U32(1).U32(1).U32(0).U8(0).U8(0).data,
         "offset 35: flat position 1 is outside"},
        {"flat position taken twice", TocHead().U32(2).U32(1).U32(0).U32(1).U8(0).U8(0).U32(0).U32(0).U8(0).U8(0).data,
         "offset 45: flat position 0 is taken twice"},
        {"a node its own parent", TocHead().U32(1).U32(1).U32(0).U32(1).U8(0).U8(0).data,
         "offset 39: 1 children are more"},
        {"child count past the nodes",
         TocHead().U32(2).U32(1).U32(0).U32(huge).U8(0).U8(0).U32(1).U32(0).U8(0).U8(0).data,
         "offset 39: 4294967295 children"},
        {"nodes the hierarchy does not place", TocHead().U32(1).U32(0).U32(0).U32(0).U8(0).U8(0).data,
         "offset 35: the hierarchy holds 0 nodes"},
        {"unknown cell kind", TocHead().U32(1).U32(1).U32(0).U32(0).U8(3).U8(0).data, "offset 43: unknown cell kind 3"},
        {"Boolean neither 0 nor 1", TocHead().U32(1).U32(1).U32(0).U32(0).U8(1).U8(2).U8(0).data,
         "offset 44: a Boolean value"},
        {"text not UTF-8", TocHead().U32(1).U32(1).U32(0).U32(0).U8(2).Text("\xC3").U8(0).data,
         "offset 44: the cell text is not valid UTF-8"},
        {"text cut short", TocHead().U32(1).U32(1).U32(0).U32(0).U8(2).U32(9).Raw("abc").U8(0).data,
         "offset 48: the cell text needs 9 bytes"},
        {"bytes after the tree", TocHead().U32(0).U32(0).U8(0).data, "offset 35: the tree ends before the stream does"},
    };
    TreeModel tree(TocColumns);
    // One node is enough to show below that a refused stream neither cleared nor filled the tree.
    tree.AddChild(nullptr);
    for (const Case& c : cases) {
        try {
            ReadTreeStream(c.bytes, tree);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
            // Searching backwards from index 0 can only match at the very beginning, so this tests
            // a prefix.
            EXPECT_EQ(std::string(error.what()).rfind("tree stream is damaged at offset ", 0), 0u) << c.what;
        }
        EXPECT_EQ(tree.NodeCount(), 1) << c.what;
    }
}

// Texts must be well-formed UTF-8, and what is accepted is kept byte for byte
// (a leading byte order mark too).
TEST(TreeStream, TextsAreWellFormedUtf8KeptExactly)
{
    // The text goes into the Title of a single top-level node; the last byte is its empty Mark.
    const auto oneText = [](const QByteArray& utf8) {
        return TocHead().U32(1).U32(1).U32(0).U32(0).U8(2).Text(utf8).U8(0).data;
    };
    TreeModel tree(TocColumns);
    for (const char* bad : {"\xC3", "\x80", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
        EXPECT_THROW(ReadTreeStream(oneText(bad), tree), Error) << QByteArray(bad).toHex().constData();
    // The first literal is split because a hexadecimal escape takes in every hexadecimal digit
    // that follows, and the letter a is one.
    for (const char* good : {"\xEF\xBB\xBF"
                             "a",
                             "\xEF\xBF\xBE", "\xF0\x9F\x98\x80"}) {
        ReadTreeStream(oneText(good), tree);
        EXPECT_EQ(WriteTreeStream(tree), oneText(good)) << QByteArray(good).toHex().constData();
    }
}

// Any byte changed anywhere: refused or read into a sound tree, never a crash.
TEST(TreeStream, CorruptedBytesNeverBreakTheReader)
{
    TreeModel source(TocColumns), tree(TocColumns);
    BuildEditedTree(source);
    const QByteArray stream = WriteTreeStream(source);
    for (qsizetype offset = 0; offset < stream.size(); ++offset) {
        // A value can equal the byte already there. The stream is then undamaged and must be read
        // and written back like any accepted one.
        for (const quint8 value : {0x00, 0x01, 0x02, 0x7F, 0xFF}) {
            QByteArray damaged = stream;
            damaged[offset] = char(value);
            try {
                ReadTreeStream(damaged, tree);
            } catch (const Error&) {
                // Nothing to check for a refused stream; the next accepted one replaces the tree
                // as a whole.
                continue;
            }
            ASSERT_NO_FATAL_FAILURE(ExpectConsistent(tree)) << offset;
            // What is accepted must come out again byte for byte, so the reader may not silently
            // ignore or repair a changed field.
            EXPECT_EQ(WriteTreeStream(tree), damaged) << offset;
        }
    }
}
