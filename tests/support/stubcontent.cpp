/*
 * Both writers end in putBytes(), which makes missing parent folders first and then replaces the
 * target's whole content.
 */
#include "stubcontent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

bool StubContent::put(const QString& name, const QString& utf8Text) {
    return putBytes(name, utf8Text.toUtf8());
}

bool StubContent::putBytes(const QString& name, const QByteArray& bytes) {
    const QString target = m_dir.filePath(name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    // A short write fails like a failed open; Truncate keeps no old tail behind shorter content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        qWarning("StubContent: cannot write %s", qPrintable(target));
        return false;
    }
    return true;
}
