#pragma once

// A throw-away content folder for the stub service, removed with the object. put() stores
// text as UTF-8 (the stub converts text files into the code page when it serves them);
// putBytes() stores bytes unchanged. Names may contain subfolders, which are created. Both
// return false, with a warning saying which file, when the file cannot be written; wrap them
// in QVERIFY.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class StubContent {
public:
    bool put(const QString& name, const QString& utf8Text);
    bool putBytes(const QString& name, const QByteArray& bytes);

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
