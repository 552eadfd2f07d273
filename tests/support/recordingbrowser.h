#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands for the desktop's browser, mail program and QQ: registered with
// QDesktopServices::setUrlHandler for each of schemes(), it is handed the addresses that
// would go to them, so that a test sees exactly what leaves the client. It opens nothing.
class RecordingBrowser : public QObject {
    Q_OBJECT
public:
    // The schemes that the program's own opener takes (platform::useDesktopOpener).
    static QStringList schemes() {
        return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                QStringLiteral("tencent")};
    }

    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};
