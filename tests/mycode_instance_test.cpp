/*
 * Checks that mycode_instance() makes one object on its first call and hands back that same object
 * afterwards. Qt Test runs the slots in declaration order, and the first check depends on it: an
 * earlier call would leave the instance present.
 */
#include "utility/mycode_instance.h"
#include "utility/mycode.h"

#include <QTest>

// Runs in a process of its own, so that the shared instance starts out absent.
class MycodeInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void isAbsentBeforeTheFirstCall();
    void isCreatedByTheFirstCallAndKept();
    void otherInstancesLeaveItAlone();
};

void MycodeInstanceTest::isAbsentBeforeTheFirstCall() {
    QVERIFY(!mycode_instance_present());
}

void MycodeInstanceTest::isCreatedByTheFirstCallAndKept() {
    mycode* first = &mycode_instance();
    QVERIFY(mycode_instance_present());
    QCOMPARE(first->Escape(QStringLiteral("a b")), QStringLiteral("a%20b"));
    QCOMPARE(&mycode_instance(), first);
    QCOMPARE(&mycode_instance(), first);
}

void MycodeInstanceTest::otherInstancesLeaveItAlone() {
    mycode* shared = &mycode_instance();
    // Building and using a separate object must not replace the shared one, hence the address
    // comparison at the end.
    mycode own;
    QCOMPARE(own.Escape(QStringLiteral("中")), shared->Escape(QStringLiteral("中")));
    QCOMPARE(&mycode_instance(), shared);
}

QTEST_GUILESS_MAIN(MycodeInstanceTest)
#include "mycode_instance_test.moc"
