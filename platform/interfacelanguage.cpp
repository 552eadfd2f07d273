#include "interfacelanguage.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

namespace platform {

void useChineseInterface(QCoreApplication& application) {
    QLocale::setDefault(
        QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : {"qtbase_zh_CN", "qtwebengine_zh_CN"}) {
        auto* translator = new QTranslator(&application);
        if (translator->load(QString::fromLatin1(catalogue), folder)) {
            QCoreApplication::installTranslator(translator);
        } else {
            delete translator;
        }
    }
}

void quietToolkitDiagnostics() {
    // The web engine's categories, and "js", where it passes on what its pages write to
    // their console (its own error page among them); errors of a page still show.
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.webengine*.debug=false\n"
                       "qt.webengine*.info=false\n"
                       "js.debug=false\n"
                       "js.info=false\n"
                       "js.warning=false"));
}

}  // namespace platform
