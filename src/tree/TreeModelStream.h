// The tree stream: a TreeModel as bytes, stored as "SourceTree" and "TOCTree".
// See docs/FORMATS.md, "Tree stream".
#pragma once

#include "format/TreeStream.h"

#include <QByteArray>
#include <QByteArrayView>

namespace pw {

class TreeModel;

// Limits a stream must keep; the writer refuses a tree beyond them so that
// every stream written can be read back.
constexpr int MaxTreeColumns = int(tree::MaxColumns);
constexpr int MaxTreeNodes = int(tree::MaxNodes);
constexpr int MaxTreeDepth = int(tree::MaxDepth);  // levels, the top level counting as one

// The whole tree: column names, hierarchy, flat order and every cell. The
// same tree always gives the same bytes. Throws Error when the tree exceeds
// the limits above.
QByteArray WriteTreeStream(const TreeModel& tree);

// Replaces every node of `tree` by the nodes `bytes` hold; the observer sees
// a reset. The stream's column names must be the tree's, in order. `bytes`
// may be anything: on damage, a different column set or bytes after the end
// of the tree it throws Error ("tree stream is damaged at offset N: ...") and
// leaves `tree` as it was.
void ReadTreeStream(QByteArrayView bytes, TreeModel& tree);

}  // namespace pw
