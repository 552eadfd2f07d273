#pragma once

#include <QList>
#include <QtGlobal>

// The processes of a client's tree, read from /proc.
//
// The web engine's renderers are forked by its zygote process (a helper started with
// "--type=zygote"), and keep the zygote's command line: a renderer is known as a process
// whose parent is such a zygote.
namespace processtree {

// Every process below `root` (children, their children, ...), in no order.
QList<qint64> descendants(qint64 root);

// The renderer processes below `root`.
QList<qint64> renderers(qint64 root);

}  // namespace processtree
