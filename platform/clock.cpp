#include "clock.h"

#include <QDateTime>
#include <QList>
#include <QTime>

#include <chrono>
#include <thread>

namespace platform {
namespace {

// One piece of a Qt date-time format: a field ("HH", "AP", "t") or literal text, unquoted.
struct FormatPiece {
    bool field = false;
    QString text;
};

bool isFieldLetter(QChar c) {
    return QStringView(u"dMyhHmszt").contains(c);
}

void appendLiteral(QList<FormatPiece>& pieces, const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    if (!pieces.isEmpty() && !pieces.last().field) {
        pieces.last().text += text;
    } else {
        pieces.append({false, text});
    }
}

// Splits a format as QLocale::toString() reads it: runs of one field letter, "A"/"a"
// with an optional "P"/"p", quoted text ('' for a quote), and anything else as itself.
QList<FormatPiece> splitFormat(const QString& format) {
    QList<FormatPiece> pieces;
    qsizetype i = 0;
    const qsizetype n = format.size();
    while (i < n) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            if (i + 1 < n && format.at(i + 1) == QLatin1Char('\'')) {
                appendLiteral(pieces, QStringLiteral("'"));
                i += 2;
                continue;
            }
            QString text;
            qsizetype j = i + 1;
            while (j < n) {
                if (format.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && format.at(j + 1) == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += format.at(j++);
            }
            appendLiteral(pieces, text);
            i = j + 1;
        } else if (isFieldLetter(c) || c == QLatin1Char('B') || c == QLatin1Char('b')) {
            qsizetype j = i;
            while (j < n && format.at(j) == c) {
                ++j;
            }
            // CLDR's day periods reach Qt's data unconverted; Qt would print the letter.
            const bool dayPeriod = c == QLatin1Char('B') || c == QLatin1Char('b');
            pieces.append({true, dayPeriod ? QStringLiteral("AP") : format.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            const qsizetype length =
                i + 1 < n && format.at(i + 1).toLower() == QLatin1Char('p') ? 2 : 1;
            pieces.append({true, format.mid(i, length)});
            i += length;
        } else {
            appendLiteral(pieces, QString(c));
            ++i;
        }
    }
    return pieces;
}

QString joinFormat(const QList<FormatPiece>& pieces) {
    QString format;
    for (const FormatPiece& piece : pieces) {
        if (piece.field) {
            format += piece.text;
        } else if (!piece.text.isEmpty()) {
            format += QLatin1Char('\'') +
                      QString(piece.text).replace(QLatin1Char('\''), QStringLiteral("''")) +
                      QLatin1Char('\'');
        }
    }
    return format;
}

// What joins a zone to the time beside it: blanks, direction marks, a comma.
bool isJoiner(QChar c) {
    return c.isSpace() || c.category() == QChar::Other_Format ||
           QStringView(u",\u060C\uFF0C\u3001").contains(c);
}

QChar closingBracketOf(QChar c) {
    static const QStringView opening(u"([{<\uFF08\u3010\u00AB");
    static const QStringView closing(u")]}>\uFF09\u3011\u00BB");
    const qsizetype at = opening.indexOf(c);
    return at < 0 ? QChar() : closing.at(at);
}

qsizetype trailingJoiners(const QString& text) {
    qsizetype at = text.size();
    while (at > 0 && isJoiner(text.at(at - 1))) {
        --at;
    }
    return text.size() - at;
}

qsizetype leadingJoiners(const QString& text) {
    qsizetype at = 0;
    while (at < text.size() && isJoiner(text.at(at))) {
        ++at;
    }
    return at;
}

// Removes the zone field at `at` with its brackets and what joined it to its neighbours;
// the literal text on each side of it merges into one.
void removeZone(QList<FormatPiece>& pieces, qsizetype at) {
    const bool literalBefore = at > 0 && !pieces.at(at - 1).field;
    const bool literalAfter = at + 1 < pieces.size() && !pieces.at(at + 1).field;
    QString left = literalBefore ? pieces.at(at - 1).text : QString();
    QString right = literalAfter ? pieces.at(at + 1).text : QString();

    // "(t)", "[t]": the brackets belong to the zone.
    const QString leftCut = left.left(left.size() - trailingJoiners(left));
    const QString rightCut = right.mid(leadingJoiners(right));
    if (!leftCut.isEmpty() && !rightCut.isEmpty()) {
        const QChar closing = closingBracketOf(leftCut.back());
        if (!closing.isNull() && closing == rightCut.front()) {
            left = leftCut.left(leftCut.size() - 1);
            right = rightCut.mid(1);
        }
    }

    const qsizetype leftJoinSize = trailingJoiners(left);
    const QString leftJoin = left.right(leftJoinSize);
    const QString leftCore = left.left(left.size() - leftJoinSize);
    const qsizetype rightJoinSize = leadingJoiners(right);
    const QString rightJoin = right.left(rightJoinSize);
    const QString rightCore = right.mid(rightJoinSize);

    bool somethingBefore = !leftCore.isEmpty();
    for (qsizetype i = 0; i < at && !somethingBefore; ++i) {
        somethingBefore = pieces.at(i).field;
    }
    bool somethingAfter = !rightCore.isEmpty();
    for (qsizetype i = at + 1; i < pieces.size() && !somethingAfter; ++i) {
        somethingAfter = pieces.at(i).field;
    }
    // Where the zone stood between two parts of the time, one separator stays; at either
    // end of it, the zone takes its separator along.
    const QString join =
        somethingBefore && somethingAfter ? (leftJoin.isEmpty() ? rightJoin : leftJoin) : QString();
    const QString merged = leftCore + join + rightCore;

    const qsizetype start = literalBefore ? at - 1 : at;
    pieces.remove(start, 1 + (literalBefore ? 1 : 0) + (literalAfter ? 1 : 0));
    if (!merged.isEmpty()) {
        pieces.insert(start, {false, merged});
    }
}

}  // namespace

qint64 tickMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void sleepOneMs() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

QString timeFormatWithSeconds(const QLocale& locale) {
    // The long format is the one with seconds in every language; it ends or begins with
    // the zone, which has no place in the key.
    QList<FormatPiece> pieces = splitFormat(locale.timeFormat(QLocale::LongFormat));
    for (qsizetype i = pieces.size() - 1; i >= 0; --i) {
        if (i < pieces.size() && pieces.at(i).field &&
            pieces.at(i).text.front() == QLatin1Char('t')) {
            removeZone(pieces, i);
        }
    }
    if (!pieces.isEmpty() && !pieces.first().field) {
        pieces.first().text.remove(0, leadingJoiners(pieces.first().text));
    }
    if (!pieces.isEmpty() && !pieces.last().field) {
        QString& text = pieces.last().text;
        text.chop(trailingJoiners(text));
    }
    return joinFormat(pieces);
}

QString localDateTimeText() {
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(now.time(), timeFormatWithSeconds(locale));
}

double secondsSinceMidnight() {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

}  // namespace platform
