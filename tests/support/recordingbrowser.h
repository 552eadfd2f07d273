#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands for the desktop's browser: registered with QDesktopServices::setUrlHandler, it is
// handed the addresses that would go to the browser, so that a test sees exactly what
// leaves the client. It opens nothing.
class RecordingBrowser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};
