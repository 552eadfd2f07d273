#include "interfacelanguage.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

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

namespace {

// The locale a category takes from the environment, as the C library reads it.
const char* environmentLocale(const char* category) {
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "";
}

bool isPlainC(const char* locale) {
    return *locale == '\0' || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0;
}

}  // namespace

void useUtf8CharacterType() {
    if (!isPlainC(environmentLocale("LC_CTYPE"))) {
        return;
    }
    const char* all = std::getenv("LC_ALL");
    const bool allDecides = all != nullptr && *all != '\0';
    // Glibc has C.UTF-8 built in; a C library without it keeps C, as the toolkit would.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        return;
    }
    std::setlocale(LC_CTYPE, before.c_str());
    setenv(allDecides ? "LC_ALL" : "LC_CTYPE", "C.UTF-8", 1);
}

void quietToolkitDiagnostics() {
    // The web engine's categories, and "js", where it passes on what its pages write to
    // their console (its own error page among them); errors of a page still show. And the
    // accessibility bridge's word that a screen reader asked for an object that is gone
    // (the page makes and drops its objects while it loads), which screen readers do in
    // the normal course of reading.
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.webengine*.debug=false\n"
                       "qt.webengine*.info=false\n"
                       "js.debug=false\n"
                       "js.info=false\n"
                       "js.warning=false\n"
                       "qt.accessibility.atspi.warning=false"));
}

}  // namespace platform
