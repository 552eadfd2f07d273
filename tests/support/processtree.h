#pragma once

#include <QList>
#include <QtGlobal>

// The processes of a client's tree, read from /proc.
//
// The web engine's renderers are forked by its zygote process (a helper started with
// "--type=zygote"): they say "--type=renderer" once they have renamed themselves, and hold
// the zygote's command line until then.
namespace processtree {

// Every process below `root` (children, their children, ...), zombies included, in no
// order: the parent links of /proc/PID/stat, as tests/support/clientsession.py walks them.
QList<qint64> descendants(qint64 root);

// The renderer processes below `root`.
QList<qint64> renderers(qint64 root);

}  // namespace processtree
