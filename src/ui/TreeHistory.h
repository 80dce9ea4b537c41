// Undo and redo of the author's changes to the trees of the basic settings
// page: the table of contents and the marks of the file tree.
#pragma once

#include <QObject>
#include <QTimer>
#include <QUndoStack>
#include <functional>
#include <vector>

namespace pw {

class TreeItemModel;

// Keeps, after every change of a watched tree, the tree as a stream; a step
// back reads the tree as it was before. Changes made within one pass of the
// event loop are one step. GUI thread only; the models must outlive it.
class TreeHistory final : public QObject {
    Q_OBJECT
public:
    // Reads a kept tree back into a model's tree; called with `restore`
    // by `around`, which keeps what the model's view shows across it.
    using Restore = std::function<void()>;
    using RestoreAround = std::function<void(TreeItemModel& items, const Restore& restore)>;
    explicit TreeHistory(RestoreAround around, QObject* parent = nullptr);
    ~TreeHistory() override;

    // Follows the changes of the model's tree from now on.
    void Watch(TreeItemModel& items);
    // Forgets every step: the trees as they are now are where undo stops
    // (a folder scanned, a project opened).
    void Forget();
    QUndoStack& Stack() { return m_stack; }

    // Makes the changes so far one step now, not at the next pass of the
    // event loop; after each of the author's commands.
    void Checkpoint();

public slots:
    void Undo();
    void Redo();

private:
    struct Watched;
    class Step;
    void Changed(Watched& watched);

    RestoreAround m_around;
    std::vector<std::unique_ptr<Watched>> m_watched;
    QUndoStack m_stack;
    QTimer m_checkpoint;
};

}  // namespace pw
