// The platform clipboard and the clipboard methods of mycode: get_zt_f_ng, data_cp and
// get_ztb, on the real Qt clipboard. Only another program holding the clipboard, which
// this OS cannot produce, comes from a stand-in.

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "support/modalwatcher.h"
#include "support/noticewatcher.h"
#include "support/tickcounter.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <ctime>

namespace {

// The application object owns the clipboard, so this is usable only while that object exists.
QClipboard& systemClipboard() {
    return *QGuiApplication::clipboard();
}

// The system clipboard with another program that can take hold of it: while an
// operation is held it fails with `failure` (521 unless told otherwise) instead of
// reaching the system clipboard. Every call is counted, failed or not. Installed for
// its lifetime.
class HeldClipboard : public platform::ClipboardBackend {
public:
    // Installing returns the backend that was in place, kept to forward calls to and to restore at
    // the end. m_system is declared last, so the switches and counters already have their values
    // when `this` is handed over.
    HeldClipboard() : m_system(platform::setClipboardBackend(this)) {}
    ~HeldClipboard() override { platform::setClipboardBackend(m_system); }

    void holdAll() { holdClear = holdSet = holdRead = true; }
    void release() { holdClear = holdSet = holdRead = false; }

    bool holdClear = false;
    bool holdSet = false;
    bool holdRead = false;
    // Failures still to come before the other program lets go; negative: it never does.
    int failuresLeft = -1;
    Failure failure = Failure::clipboardBusy();

    int clears = 0;
    int sets = 0;
    int reads = 0;

    void clear() override {
        // Counted before the hold is checked, so that a failed attempt counts too. The other two
        // operations keep the same order.
        ++clears;
        failIfHeld(holdClear);
        m_system->clear();
    }
    void setText(const QString& text) override {
        ++sets;
        failIfHeld(holdSet);
        m_system->setText(text);
    }
    QString text() override {
        ++reads;
        failIfHeld(holdRead);
        return m_system->text();
    }

private:
    // Decides the fate of one call: it returns to let the call through, or throws `failure`. With
    // failuresLeft at 1, the first held call lowers it to 0 and throws; the next finds 0, releases
    // everything and goes through.
    void failIfHeld(bool held) {
        if (!held) {
            return;
        }
        if (failuresLeft == 0) {
            // Lets go of all three operations, not just the one being tried, so the setText that
            // follows a successful clear is not held either.
            release();
            return;
        }
        // A negative count is left as it is, so the hold lasts until release() is called.
        if (failuresLeft > 0) {
            --failuresLeft;
        }
        throw failure;
    }

    platform::ClipboardBackend* m_system;
};

// Put on the clipboard before each test, so that an untouched clipboard can be told from one that
// was cleared and left empty.
const QString kOldContent = QStringLiteral("旧的内容");
const QString kCopyFailed = QStringLiteral("本次复制出现错误，请再次复制！");

}  // namespace

// The tests go from the platform functions to copying and then to reading. Those that need a held
// or counted clipboard create a HeldClipboard on the stack, whose destructor puts the former
// backend back even when a failed check returns early.
class ClipboardTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void systemClipboardWorksInProcess();
    void aPictureGivesNoText_data();
    void aPictureGivesNoText();
    void nullBackendPutsTheSystemClipboardBack();

    void copiesOnce_data();
    void copiesOnce();
    void pumpsEventsBeforeTouchingTheClipboard();
    void oneAttemptFails_data();
    void oneAttemptFails();

    void copyShowsTheNotice_data();
    void copyShowsTheNotice();
    void copyThatNeverSucceedsShowsTheBox();

    void readsTrimmedText_data();
    void readsTrimmedText();
    void readWaitsForAHeldClipboard_data();
    void readWaitsForAHeldClipboard();
    void otherFailureGivesNoText();
};

// Qt Test runs this before each test function and again before each data row, so no row sees what
// the one before it left.
void ClipboardTest::init() {
    systemClipboard().setText(kOldContent);
}

// On Qt's offscreen platform the clipboard lives within the process; the tests rely on it.
void ClipboardTest::systemClipboardWorksInProcess() {
    platform::setClipboardText(QStringLiteral("剪贴板 text\n第二行"));
    QCOMPARE(systemClipboard().text(), QStringLiteral("剪贴板 text\n第二行"));

    systemClipboard().setText(QStringLiteral("由 Qt 放上"));
    QCOMPARE(platform::clipboardText(), QStringLiteral("由 Qt 放上"));

    platform::clearClipboard();
    QCOMPARE(platform::clipboardText(), QString());
    // A cleared clipboard may give no data object at all or one without text; both count as empty.
    const QMimeData* data = systemClipboard().mimeData();
    QVERIFY(data == nullptr || !data->hasText());
}

// The platform layer and get_ztb above it read no text from a picture.
void ClipboardTest::aPictureGivesNoText_data() {
    QTest::addColumn<QString>("reader");
    QTest::newRow("platform::clipboardText") << QStringLiteral("clipboardText");
    QTest::newRow("get_ztb") << QStringLiteral("get_ztb");
}

void ClipboardTest::aPictureGivesNoText() {
    QFETCH(QString, reader);
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    auto* data = new QMimeData;
    data->setImageData(picture);
    // The clipboard takes ownership of the data object, so the test does not delete it.
    systemClipboard().setMimeData(data);
    // Makes sure the clipboard really offers a picture and no text; otherwise the empty result
    // below would prove nothing.
    QVERIFY(systemClipboard().mimeData()->hasImage());
    QVERIFY(!systemClipboard().mimeData()->hasText());

    const QString read = reader == QLatin1String("get_ztb") ? mycode_instance().get_ztb()
                                                            : platform::clipboardText();
    QCOMPARE(read, QString());
}

// Everything is held, so the copy below would throw if it still reached the replaced backend. That
// it arrives, with held.sets still 0, shows that null selects the system clipboard.
void ClipboardTest::nullBackendPutsTheSystemClipboardBack() {
    HeldClipboard held;
    held.holdAll();
    platform::ClipboardBackend* replaced = platform::setClipboardBackend(nullptr);
    QCOMPARE(replaced, &held);
    platform::setClipboardText(QStringLiteral("直达系统"));
    QCOMPARE(systemClipboard().text(), QStringLiteral("直达系统"));
    QCOMPARE(held.sets, 0);
    // Makes `held` the current backend again, as its constructor left it, before its destructor
    // restores the earlier one.
    platform::setClipboardBackend(&held);
}

void ClipboardTest::copiesOnce_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty text") << QString();
    QTest::newRow("chinese") << QStringLiteral("许小鹿.陈一舟爱你一万年");
    QTest::newRow("outer spaces kept") << QStringLiteral("  abc  ");
    QTest::newRow("lines and tabs") << QStringLiteral("第一行\r\n\t第二行\n");
    QTest::newRow("markup stays text") << QStringLiteral("<b>粗体</b>&amp;");
}

void ClipboardTest::copiesOnce() {
    QFETCH(QString, text);
    ModalWatcher boxes;
    NoticeWatcher notices;
    // get_zt_f_ng reports success only through its result, "ok"; the box and the notice belong to
    // data_cp, so neither may appear here.
    QCOMPARE(mycode_instance().get_zt_f_ng(text), QStringLiteral("ok"));
    QCOMPARE(systemClipboard().text(), text);
    QVERIFY(boxes.shown().isEmpty());
    QVERIFY(notices.showings().isEmpty());
}

// Nothing is held here; the backend only counts. The zero timer can fire only when get_zt_f_ng
// pumps events, and it notes how many clears had happened by then. A value of -1 would mean that
// no events were pumped, and 1 that they were pumped after the clear.
void ClipboardTest::pumpsEventsBeforeTouchingTheClipboard() {
    HeldClipboard counted;
    int clearsWhenPumped = -1;
    QTimer::singleShot(0, [&] { clearsWhenPumped = counted.clears; });
    QCOMPARE(mycode_instance().get_zt_f_ng(QStringLiteral("x")), QStringLiteral("ok"));
    QCOMPARE(clearsWhenPumped, 0);
    QCOMPARE(counted.clears, 1);
    QCOMPARE(counted.sets, 1);
}

void ClipboardTest::oneAttemptFails_data() {
    QTest::addColumn<bool>("holdClear");
    QTest::addColumn<int>("failureNumber");
    QTest::addColumn<QString>("left");

    QTest::newRow("held by another program") << true << 521 << kOldContent;
    QTest::newRow("another failure") << true << 91 << kOldContent;
    // The clear went through and the text did not: the clipboard is left empty.
    QTest::newRow("held once cleared") << false << 521 << QString();
}

// A failed copy must give an empty result and show no box, whatever the failure's number. The hold
// never ends by itself, so what is seen is the outcome of a single attempt.
void ClipboardTest::oneAttemptFails() {
    QFETCH(bool, holdClear);
    QFETCH(int, failureNumber);
    QFETCH(QString, left);
    HeldClipboard held;
    held.holdClear = holdClear;
    held.holdSet = true;
    held.failure = Failure(failureNumber, QStringLiteral("测试"));
    ModalWatcher boxes;

    const QString result = mycode_instance().get_zt_f_ng(QStringLiteral("新的内容"));
    QVERIFY(result.isEmpty());
    QCOMPARE(systemClipboard().text(), left);
    // When the clear fails, setText is never reached. When only setText fails, it is called once
    // and not tried again.
    QCOMPARE(held.sets, holdClear ? 0 : 1);
    QVERIFY(boxes.shown().isEmpty());
}

void ClipboardTest::copyShowsTheNotice_data() {
    QTest::addColumn<int>("failures");  // attempts that find the clipboard held
    QTest::newRow("free clipboard") << 0;
    QTest::newRow("held for one attempt") << 1;
    // The 100th attempt is the last one data_cp makes, so 99 failures are the most that can still
    // end in success.
    QTest::newRow("free at the last attempt") << 99;
}

void ClipboardTest::copyShowsTheNotice() {
    QFETCH(int, failures);
    HeldClipboard held;
    if (failures > 0) {
        held.holdAll();
        held.failuresLeft = failures;
    }
    ModalWatcher boxes;
    NoticeWatcher notices;
    const QString text = QStringLiteral("复制的文字");

    mycode code;
    code.data_cp(text);

    // An attempt begins with a clear, and a held one stops there. So 99 failures give 100 clears,
    // but only the successful attempt gets as far as setText.
    QCOMPARE(held.clears, failures + 1);
    QCOMPARE(held.sets, 1);
    QCOMPARE(systemClipboard().text(), text);
    QCOMPARE(notices.showings().size(), 1);
    // data_cp returned only after the notice had closed itself.
    QVERIFY(notices.showings().first().window.isNull());
    QCOMPARE(notices.showings().first().ticks, 1);
    QVERIFY(boxes.shown().isEmpty());
}

void ClipboardTest::copyThatNeverSucceedsShowsTheBox() {
    HeldClipboard held;
    held.holdAll();
    ModalWatcher boxes;
    int attemptsBeforeTheBox = -1;
    // Notes the count at the moment the box appears. That it equals the final count of 100 shows
    // that the box comes after the last attempt and that none follows it.
    boxes.onShown([&](const ModalWatcher::Shown&) { attemptsBeforeTheBox = held.clears; });
    NoticeWatcher notices;

    mycode_instance().data_cp(QStringLiteral("复制的文字"));

    QCOMPARE(held.clears, 100);
    QCOMPARE(attemptsBeforeTheBox, 100);
    QCOMPARE(held.sets, 0);
    QVERIFY(notices.showings().isEmpty());
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().first().text, kCopyFailed);
    QCOMPARE(boxes.shown().first().title, QStringLiteral("错误提示"));
    QCOMPARE(boxes.shown().first().format, Qt::PlainText);
    // The failing clears never reached the system clipboard, so the user's earlier content
    // survives.
    QCOMPARE(systemClipboard().text(), kOldContent);
}

// Only ordinary spaces at the two ends are removed. QString::trimmed() would also take tabs, line
// breaks and ideographic spaces, and so would fail several of these rows.
void ClipboardTest::readsTrimmedText_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("read");

    QTest::newRow("outer spaces") << QStringLiteral("  abc  ") << QStringLiteral("abc");
    QTest::newRow("inner spaces stay") << QStringLiteral(" a  b ") << QStringLiteral("a  b");
    QTest::newRow("leading tab stays") << QStringLiteral("\tabc ") << QStringLiteral("\tabc");
    // Trimming stops at the first character that is not a space, so the spaces on the inner side
    // of the tabs stay.
    QTest::newRow("spaces around a tab")
        << QStringLiteral("  \t abc \t  ") << QStringLiteral("\t abc \t");
    QTest::newRow("ideographic spaces stay")
        << QStringLiteral("\u3000复制\u3000 ") << QStringLiteral("\u3000复制\u3000");
    QTest::newRow("line breaks stay") << QStringLiteral("\nabc\r\n") << QStringLiteral("\nabc\r\n");
    QTest::newRow("only spaces") << QStringLiteral("   ") << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("untouched") << QStringLiteral("关键词") << QStringLiteral("关键词");
}

void ClipboardTest::readsTrimmedText() {
    QFETCH(QString, content);
    QFETCH(QString, read);
    systemClipboard().setText(content);
    QCOMPARE(mycode_instance().get_ztb(), read);
}

void ClipboardTest::readWaitsForAHeldClipboard_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("releasedAfterMs");  // negative: never let go
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("waitsAtLeastMs");
    QTest::addColumn<int>("ticksAtLeast");

    QTest::newRow("let go after a second")
        << QStringLiteral("  等到了  ") << 1000 << QStringLiteral("等到了") << 1000 << 10;
    // The bound is 2 seconds of retrying.
    QTest::newRow("held throughout: gives up")
        << QStringLiteral("读不到") << -1 << QString() << 2000 << 20;
}

// Measures the wait in three ways: elapsed time for its length, timer ticks for whether events
// were still handled, and processor time for whether it slept between tries.
void ClipboardTest::readWaitsForAHeldClipboard() {
    QFETCH(QString, content);
    QFETCH(int, releasedAfterMs);
    QFETCH(QString, read);
    QFETCH(int, waitsAtLeastMs);
    QFETCH(int, ticksAtLeast);
    systemClipboard().setText(content);
    HeldClipboard held;
    held.holdAll();
    const TickCounter counter;

    // Counted from before the release is armed: a coarse timer may fire a little early, and
    // the release must not seem to come before the wait began.
    const std::clock_t processorStart = std::clock();
    const qint64 start = platform::tickMs();
    if (releasedAfterMs >= 0) {
        // The release runs from the event loop, so it can happen only if get_ztb handles events
        // while it waits.
        QTimer::singleShot(releasedAfterMs, Qt::PreciseTimer, [&] { held.release(); });
    }
    const QString result = mycode_instance().get_ztb();
    const qint64 waited = platform::tickMs() - start;
    const double processorMs =
        1000.0 * static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC;

    QCOMPARE(result, read);
    // The upper limit leaves a second of slack over the 2 seconds after which the read gives up.
    QVERIFY2(waited >= waitsAtLeastMs && waited < 3000, qPrintable(QString::number(waited)));
    QVERIFY(held.reads > 1);
    // The window answered: its timers ran while the call waited.
    QVERIFY2(counter.ticks() >= ticksAtLeast, qPrintable(QString::number(counter.ticks())));
    // Sleeping between tries: the wait does not keep the processor busy.
    QVERIFY2(processorMs < waited / 2.0, qPrintable(QString::number(processorMs)));
}

// Only a busy clipboard is worth retrying. Another failure ends the read at the first try, with an
// empty text and no exception reaching the caller.
void ClipboardTest::otherFailureGivesNoText() {
    HeldClipboard held;
    held.holdAll();
    held.failure = Failure::objectNotSet();
    QCOMPARE(mycode_instance().get_ztb(), QString());
    QCOMPARE(held.reads, 1);
}

// The clipboard, the timers and the message boxes need a full application object, which this macro
// creates, unlike the guiless one.
QTEST_MAIN(ClipboardTest)
#include "clipboard_test.moc"
