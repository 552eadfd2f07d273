/*
 * Finds processes below a given one by reading /proc. One scan maps each process to its parent;
 * descendants() turns that map round and walks down from the root, and renderers() filters the
 * result by command line. Processes come and go during a scan, so an entry that can no longer be
 * read is skipped or gives an empty command line.
 */
#include "processtree.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace processtree {
namespace {

// Each process's parent, for every process that /proc lists now.
QHash<qint64, qint64> parents() {
    QHash<qint64, qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;  // ended meanwhile
        }
        // "pid (comm) state ppid ...": the name may hold spaces and brackets.
        const QByteArray line = stat.readAll();
        // Cutting after the last bracket keeps the name out of the split: "42 (a b) S 7 1" leaves
        // "S 7 1", so field 1 is the parent, 7.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) {
            found.insert(pid, fields.at(1).toLongLong());
        }
    }
    return found;
}

// The command line as one text: a helper may have rewritten it into one argument.
QByteArray commandLine(qint64 pid) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll().replace('\0', ' ') : QByteArray();
}

}  // namespace

QList<qint64> descendants(qint64 root) {
    const QHash<qint64, qint64> parentOf = parents();
    QMultiHash<qint64, qint64> children;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        children.insert(it.value(), it.key());
    }
    QList<qint64> found;
    // The root only seeds the walk and is not added to the result.
    QList<qint64> pending{root};
    while (!pending.isEmpty()) {
        const qint64 pid = pending.takeLast();
        for (const qint64 child : children.values(pid)) {
            found.append(child);
            pending.append(child);
        }
    }
    return found;
}

QList<qint64> renderers(qint64 root) {
    const QHash<qint64, qint64> parentOf = parents();
    QList<qint64> found;
    for (const qint64 pid : descendants(root)) {
        const QByteArray line = commandLine(pid);
        // A zygote line counts only when the parent has one too: that is a forked child not yet
        // renamed, while a zygote started by another kind of process is left out. A pid missing
        // from this scan gets parent 0, whose command line reads as empty, so it does not match.
        if (line.contains("--type=renderer") ||
            (line.contains("--type=zygote") &&
             commandLine(parentOf.value(pid, 0)).contains("--type=zygote"))) {
            found.append(pid);
        }
    }
    return found;
}

}  // namespace processtree
