// Undo by kept tree streams.
#include "ui/TreeHistory.h"

#include "tree/TreeModel.h"
#include "tree/TreeModelStream.h"
#include "ui/TreeItemModel.h"

namespace pw {

namespace {

// Steps kept; older ones are dropped.
constexpr int StepLimit = 100;

// A stream kept compressed: a large file tree takes a tenth of the room.
QByteArray Keep(const TreeModel& tree)
{
    // Level 1 is zlib's fastest setting, which matters because a whole tree is packed at each
    // checkpoint that finds a change. Checkpoint compares these bytes to tell whether the tree
    // differs.
    return qCompress(WriteTreeStream(tree), 1);
}

}  // namespace

// Steps and signal handlers hold references to this record, so each one lives in its own
// allocation and keeps its address when the vector grows.
struct TreeHistory::Watched {
    TreeItemModel* items;
    QByteArray kept;  // the tree after its last step
    bool changed = false;
    bool restoring = false;
};

// One change of one tree: the tree before and after it.
class TreeHistory::Step final : public QUndoCommand {
public:
    // The state after the change is taken from watched.kept, so Checkpoint has to store the new
    // stream there before it creates the step.
    Step(TreeHistory& history, Watched& watched, QByteArray before)
        : m_history(history), m_watched(watched), m_before(std::move(before)), m_after(watched.kept)
    {}
    void undo() override { Restore(m_before); }
    void redo() override
    {
        // QUndoStack::push calls redo() at once. That first call must do nothing, because the tree
        // already holds the change.
        if (m_done)
            Restore(m_after);
        m_done = true;
    }

private:
    void Restore(const QByteArray& kept)
    {
        // Restoring resets the model, and modelReset is one of the watched signals. The flag keeps
        // Changed from recording the undo itself as a new change.
        m_watched.restoring = true;
        // The callback refers to local variables, so m_around has to run it before returning and
        // must not store it.
        m_history.m_around(*m_watched.items, [&] {
            m_watched.items->ResetAround([&] { ReadTreeStream(qUncompress(kept), m_watched.items->Tree()); });
        });
        m_watched.restoring = false;
        // The restored stream becomes the new baseline. Otherwise the next step would start from a
        // state the tree no longer has.
        m_watched.kept = kept;
        m_watched.changed = false;
    }

    TreeHistory& m_history;
    Watched& m_watched;
    QByteArray m_before, m_after;
    bool m_done = false;  // the change was made before the step was kept
};

TreeHistory::TreeHistory(RestoreAround around, QObject* parent) : QObject(parent), m_around(std::move(around))
{
    m_stack.setUndoLimit(StepLimit);
    m_checkpoint.setSingleShot(true);
    m_checkpoint.setInterval(0);
    connect(&m_checkpoint, &QTimer::timeout, this, &TreeHistory::Checkpoint);
}

// Defined here because the unique_ptr members need the complete Watched type to delete it.
TreeHistory::~TreeHistory() = default;

void TreeHistory::Watch(TreeItemModel& items)
{
    // The first stream is taken at once, as the state that the first step leads back to.
    auto watched = std::make_unique<Watched>(Watched{&items, Keep(items.Tree())});
    Watched& w = *watched;
    m_watched.push_back(std::move(watched));
    const auto changed = [this, &w] { Changed(w); };
    connect(&items, &QAbstractItemModel::dataChanged, this, changed);
    connect(&items, &QAbstractItemModel::rowsInserted, this, changed);
    connect(&items, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(&items, &QAbstractItemModel::rowsMoved, this, changed);
    connect(&items, &QAbstractItemModel::modelReset, this, changed);
}

void TreeHistory::Forget()
{
    m_checkpoint.stop();
    m_stack.clear();
    for (const auto& watched : m_watched) {
        // Later changes are compared with the tree as it is now, so no step can lead back past
        // this point.
        watched->kept = Keep(watched->items->Tree());
        watched->changed = false;
    }
}

void TreeHistory::Changed(Watched& watched)
{
    if (watched.restoring)
        return;
    watched.changed = true;
    // Each change restarts the same timer. Thirty cells set in one go restart it thirty times, yet
    // Checkpoint runs once and keeps one step for that tree.
    m_checkpoint.start();
}

void TreeHistory::Checkpoint()
{
    m_checkpoint.stop();
    for (const auto& watched : m_watched) {
        if (!watched->changed)
            continue;
        watched->changed = false;
        QByteArray now = Keep(watched->items->Tree());
        // A mark set and cleared again before the checkpoint gives the same stream, so no empty
        // step is pushed.
        if (now == watched->kept)
            continue;
        QByteArray before = std::exchange(watched->kept, std::move(now));
        m_stack.push(new Step(*this, *watched, std::move(before)));
    }
}

void TreeHistory::Undo()
{
    // Changes still waiting for the timer become a step first, so that undo takes back those and
    // not an older one.
    Checkpoint();
    m_stack.undo();
}

void TreeHistory::Redo()
{
    // If changes were waiting, pushing them discards the steps that could be redone, and redo()
    // then finds nothing to do.
    Checkpoint();
    m_stack.redo();
}

}  // namespace pw
