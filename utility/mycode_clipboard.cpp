// mycode: copying text to the system clipboard, with the copy notice, and reading it back.

#include "mycode.h"

#include "utility/spacetrim.h"

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/eventpump.h"
#include "platform/failure.h"
#include "platform/messagebox.h"
#include "windows/fts.h"

#include <exception>

namespace {

constexpr int kCopyAttempts = 100;
constexpr qint64 kHeldClipboardWaitMs = 2000;

}  // namespace

QString mycode::get_zt_f_ng(QString mystr) {
    try {
        platform::pumpEvents();
        platform::clearClipboard();
        platform::setClipboardText(mystr);
        return QStringLiteral("ok");
    } catch (const std::exception&) {
        return QString();
    }
}

void mycode::data_cp(QString mysj) {
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        if (get_zt_f_ng(mysj) == QLatin1String("ok")) {
            Fts::showModal();
            return;
        }
    }
    platform::showMessageBox(QStringLiteral("本次复制出现错误，请再次复制！"),
                             QStringLiteral("错误提示"));
}

QString mycode::get_ztb() {
    QString text;
    const qint64 start = platform::tickMs();
    for (;;) {
        try {
            text = platform::clipboardText();
            break;
        } catch (const Failure& failure) {
            const bool held = failure.number() == Failure::clipboardBusy().number();
            if (!held || platform::tickMs() - start >= kHeldClipboardWaitMs) {
                break;
            }
        } catch (const std::exception&) {
            break;
        }
        // The other program lets go in its own time; meanwhile the window answers, and
        // the sleep keeps the wait from spinning the processor.
        platform::pumpEvents();
        platform::sleepOneMs();
    }
    return withoutOuterSpaces(text);
}
