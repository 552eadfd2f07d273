// The helper of bench/compare: writes the shared input files and times one method of
// mycode on a whole file inside this process, so that neither process start-up nor
// reading the file counts towards the method's time.
//
//   text_timer --write-inputs DIR SIZE...
//       Writes DIR/mixed-SIZE.txt for every SIZE (bytes, or with K or M for KiB or MiB):
//       mixed text of the default seed, in UTF-8, exactly SIZE bytes. Prints each path.
//   text_timer --time-file METHOD FILE [--repeat N] [--output OUT]
//       Reads FILE as UTF-8, runs METHOD on the whole text N times (default 5) and prints
//       the shortest time in seconds. METHOD is Escape, only_str (keeping the digits) or
//       dd2345x_zhantie (width 2; dd2345x_zhantie:W for width W). With --output, the
//       result of the last run goes to OUT in UTF-8.
//
// Exit status 0 on success, 2 on a bad command line or a file that cannot be read or
// written.

#include "inputs.h"

#include "utility/mycode.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <limits>

namespace {

int usage() {
    std::fputs(
        "usage: text_timer --write-inputs DIR SIZE...\n"
        "       text_timer --time-file METHOD FILE [--repeat N] [--output OUT]\n"
        "METHOD: Escape | only_str | dd2345x_zhantie | dd2345x_zhantie:WIDTH\n",
        stderr);
    return 2;
}

int writeInputs(const QStringList& args) {
    if (args.size() < 2) {
        return usage();
    }
    const QDir folder(args.at(0));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "text_timer: cannot make %s\n", qPrintable(folder.path()));
        return 2;
    }
    for (qsizetype i = 1; i < args.size(); ++i) {
        const qint64 size = benchinputs::byteSize(args.at(i).toUtf8());
        if (size == 0) {
            std::fprintf(stderr, "text_timer: not a size: %s\n", qPrintable(args.at(i)));
            return 2;
        }
        const QString path = folder.filePath(QStringLiteral("mixed-%1.txt").arg(args.at(i)));
        const QByteArray bytes = benchinputs::mixedTextUtf8(size);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size() || !file.flush()) {
            std::fprintf(stderr, "text_timer: cannot write %s\n", qPrintable(path));
            return 2;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}

// The method to time, by its command-line name; an empty function for an unknown name.
std::function<QString(const QString&)> methodNamed(const QString& name) {
    if (name == QLatin1String("Escape")) {
        return [](const QString& text) { return mycode().Escape(text); };
    }
    if (name == QLatin1String("only_str")) {
        return [](const QString& text) {
            return mycode().only_str(text, QStringLiteral("0123456789"));
        };
    }
    if (name == QLatin1String("dd2345x_zhantie") ||
        name.startsWith(QLatin1String("dd2345x_zhantie:"))) {
        bool ok = true;
        const int width = name.contains(u':') ? name.section(u':', 1).toInt(&ok) : 2;
        if (!ok || width < 0 || width > 255) {
            return {};
        }
        return [width](const QString& text) {
            quint8 hang_cd = 0;
            return mycode().dd2345x_zhantie(text, quint8(width), hang_cd);
        };
    }
    return {};
}

int timeFile(const QStringList& args) {
    if (args.size() < 2) {
        return usage();
    }
    const auto method = methodNamed(args.at(0));
    if (!method) {
        std::fprintf(stderr, "text_timer: unknown method %s\n", qPrintable(args.at(0)));
        return usage();
    }
    int repeat = 5;
    QString output;
    for (qsizetype i = 2; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--repeat") && i + 1 < args.size()) {
            bool ok = false;
            repeat = args.at(++i).toInt(&ok);
            if (!ok || repeat < 1) {
                return usage();
            }
        } else if (args.at(i) == QLatin1String("--output") && i + 1 < args.size()) {
            output = args.at(++i);
        } else {
            return usage();
        }
    }

    QFile file(args.at(1));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "text_timer: cannot read %s\n", qPrintable(args.at(1)));
        return 2;
    }
    const QString text = QString::fromUtf8(file.readAll());
    file.close();

    using Clock = std::chrono::steady_clock;
    double best = std::numeric_limits<double>::infinity();
    QString result;
    for (int run = 0; run < repeat; ++run) {
        result = QString();  // the previous result is freed outside the timed part
        const auto start = Clock::now();
        result = method(text);
        const std::chrono::duration<double> taken = Clock::now() - start;
        best = std::min(best, taken.count());
    }

    if (!output.isEmpty()) {
        QFile out(output);
        const QByteArray bytes = result.toUtf8();
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(bytes) != bytes.size() || !out.flush()) {
            std::fprintf(stderr, "text_timer: cannot write %s\n", qPrintable(output));
            return 2;
        }
    }
    std::printf("%.9f\n", best);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
    if (args.isEmpty()) {
        return usage();
    }
    const QString mode = args.takeFirst();
    try {
        if (mode == QLatin1String("--write-inputs")) {
            return writeInputs(args);
        }
        if (mode == QLatin1String("--time-file")) {
            return timeFile(args);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "text_timer: %s\n", failure.what());
        return 2;
    }
    return usage();
}
