#include "fonts.h"

#include <QFontDatabase>

namespace windows {

QStringList songtiFamilies() {
    // The Song faces first, the free ones among them after Windows' own, then the sans
    // faces, for a system that has no Song face at all.
    return {QStringLiteral("宋体"),
            QStringLiteral("SimSun"),
            QStringLiteral("NSimSun"),
            QStringLiteral("Noto Serif CJK SC"),
            QStringLiteral("AR PL UMing CN"),
            QStringLiteral("WenQuanYi Zen Hei"),
            QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Droid Sans Fallback")};
}

const QStringList& askedFamilies() {
    static const QStringList families = [] {
        QStringList preferred = songtiFamilies();
        while (preferred.size() > 1 && !QFontDatabase::hasFamily(preferred.first())) {
            preferred.removeFirst();
        }
        return preferred;
    }();
    return families;
}

QFont songtiFont(qreal pointSize, bool bold) {
    QFont font;
    font.setFamilies(askedFamilies());
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

}  // namespace windows
