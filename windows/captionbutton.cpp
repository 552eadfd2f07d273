#include "windows/captionbutton.h"
#include "windows/mnemonics.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace windows {

CaptionButton::CaptionButton(QWidget* parent) : QPushButton(parent) {}

QStringList CaptionButton::shownLines() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString text = withoutMnemonics(option.text);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QFontMetrics metrics(font(), this);
    const int width = std::max(contents.width(), 1);
    if (!icon().isNull() || text.contains(QLatin1Char('\n')) ||
        metrics.horizontalAdvance(text) <= width) {
        return {text};
    }
    const int most =
        std::max(1, (contents.height() - metrics.height()) / metrics.lineSpacing() + 1);

    // Broken where the text allows (between Chinese characters, at spaces), else anywhere.
    QTextLayout layout(text, font(), this);
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == most - 1) {
            // The last line there is room for: the rest of the text, shortened to fit.
            lines.append(
                metrics.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

void CaptionButton::paintEvent(QPaintEvent* event) {
    const QStringList lines = shownLines();
    if (lines.size() < 2) {
        QPushButton::paintEvent(event);
        return;
    }
    // Drawn as a push button draws a caption of several lines, each line centred.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QStringList escaped = lines;
    for (QString& line : escaped) {
        line.replace(QLatin1Char('&'), QStringLiteral("&&"));
    }
    option.text = escaped.join(QLatin1Char('\n'));
    painter.drawControl(QStyle::CE_PushButton, option);
}

}  // namespace windows
