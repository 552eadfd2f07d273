#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTemporaryFile>
#include <QtGlobal>

#include <memory>

// One screen of the offscreen platform, side by side with the others along x.
struct OffscreenScreen {
    const char* name;
    int x;
    int width;
    int height;
};

// Gives the offscreen platform these screens, at 96 dpi and with window frames, before the
// application starts: the platform reads them from a file named in its argument, which is
// kept as long as the returned object.
inline std::unique_ptr<QTemporaryFile> useOffscreenScreens(const QList<OffscreenScreen>& screens) {
    QJsonArray list;
    for (const OffscreenScreen& screen : screens) {
        list.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(screen.name)},
                                {QStringLiteral("x"), screen.x},
                                {QStringLiteral("y"), 0},
                                {QStringLiteral("width"), screen.width},
                                {QStringLiteral("height"), screen.height},
                                {QStringLiteral("logicalDpi"), 96},
                                {QStringLiteral("logicalBaseDpi"), 96},
                                {QStringLiteral("dpr"), 1}});
    }
    const QJsonObject config{{QStringLiteral("windowFrameMargins"), true},
                             {QStringLiteral("screens"), list}};
    auto file = std::make_unique<QTemporaryFile>();
    if (!file->open() || file->write(QJsonDocument(config).toJson()) < 0 || !file->flush()) {
        qFatal("cannot write the offscreen screens' file");
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + file->fileName().toLocal8Bit());
    return file;
}
