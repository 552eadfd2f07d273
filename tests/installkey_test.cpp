/*
 * Exercises the client's install key and the INI store beneath it against real files, real
 * permissions and a stub web service. A case typically builds a ClientFixture, puts chosen bytes
 * at its settingsFile(), calls load_install_key, register_install_key or platform::SettingsStore,
 * and then compares the key held by client.link(), the bytes on disk and the folder's entries.
 * Where a case needs several runs, they share a folder or a server through ClientFixture::Options.
 * The helpers check the file as raw bytes or through Qt's own INI reader, so the store is not
 * judged by its own word alone.
 */
#include "client/installkey.h"
#include "client/startsequence.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/settingsstore.h"
#include "support/clientfixture.h"
#include "support/failures.h"
#include "support/stubcontent.h"
#include "support/stubservice.h"
#include "support/stubtext.h"
#include "support/testfiles.h"
#include "windows/controlproperties.h"
#include "windows/fmain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The install key: read from the settings file in the user's configuration folder, or
// made from the date and time and five random digits and stored there; a key edited by
// hand; what happens when the store cannot be read or written, or does not parse; and its
// registration with the service.
class InstallKeyTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these private slots as test functions. A slot ending in _data is not a test: it
    // fills the table for the slot of the same name, which then runs once per row. Columns are
    // found by name at run time, so a name or type in addColumn must match its QFETCH exactly.
    void firstRunStoresANewKey();
    void storedValue_data();
    void storedValue();
    void aKeyElsewhereInTheStoreDoesNotCount();
    void aShortKeyIsReplacedInItsLine();
    void aSecondRunUsesTheSameKey();
    void aRemovedKeyIsMadeAgain();
    void unreadableStore_data();
    void unreadableStore();
    void unwritableFolderGivesAKeyForEachRun();
    void aFileThatDoesNotParseIsKeptBeside_data();
    void aFileThatDoesNotParseIsKeptBeside();
    void keptFilesNeverReplaceWhatIsThere();
    void aFileThatCannotBeMovedAsideGivesTheUnreadableKey();
    void aStoreMalformedElsewhereKeepsItsKeyAndItsBytes_data();
    void aStoreMalformedElsewhereKeepsItsKeyAndItsBytes();
    void aHandEditedKeyIsUsedAsTyped_data();
    void aHandEditedKeyIsUsedAsTyped();
    void storeKeepsWhatIsWritten_data();
    void storeKeepsWhatIsWritten();
    void storeRefusesATextQtWouldReadOtherwise_data();
    void storeRefusesATextQtWouldReadOtherwise();
    void storeRefusesANameQtWouldReadOtherwise_data();
    void storeRefusesANameQtWouldReadOtherwise();
    void storeWriteKeepsEveryOtherByte_data();
    void storeWriteKeepsEveryOtherByte();
    void storeWriteKeepsTheFileItWrites_data();
    void storeWriteKeepsTheFileItWrites();
    void storeRefusesToReadAnUnreadableStore_data();
    void storeRefusesToReadAnUnreadableStore();
    void storeJudgesWhetherAFileParses_data();
    void storeJudgesWhetherAFileParses();
    void storeFailsWhereItCannotWrite();
    void storeWritesAFileInAFolderItMayNotWrite();
    void aLargeStoreIsReadInLittleMemory_data();
    void aLargeStoreIsReadInLittleMemory();
    void aFileTooLargeForTheStoreIsKeptBesideUnread();
    void qtReadsTheKeyAfterALineItCarriesOn_data();
    void qtReadsTheKeyAfterALineItCarriesOn();
    void registrationPostsTheKey_data();
    void registrationPostsTheKey();
    void registrationIgnoresTheReply_data();
    void registrationIgnoresTheReply();
    void everyStartRegistersTheStoredKey();
    void registrationGoesToServerBWhenTheLinkFails();
};

namespace {

using 联网_采集_登记_共享模块::load_install_key;
using 联网_采集_登记_共享模块::register_install_key;

// The path as QSettings takes it, section and name joined by a slash. SettingsStore takes the same
// two parts as separate arguments, "Startup" and "key".
const QString kKeyPath = QStringLiteral("Startup/key");

// One run of load_install_key with the date-time texts read just before and after it.
struct KeyRun {
    QString before;
    QString key;
    QString after;
};

// load_install_key returns nothing, so the key is picked up from the link afterwards. The two
// clock texts must be taken immediately around the call, because isNewKey accepts no moment but
// these two.
KeyRun loadKey(ClientFixture& client) {
    KeyRun run;
    run.before = platform::localDateTimeText();
    load_install_key(client.session().deployment, client.link());
    run.key = client.link().install_key();
    run.after = platform::localDateTimeText();
    return run;
}

// Whether the key is a new one made during the run: the date-time text of that moment
// with "/" made "-", then "*" and five digits. The seconds may have moved on meanwhile.
bool isNewKey(const KeyRun& run) {
    // The text is taken by value because replace() changes it in place and the run's own texts are
    // still wanted for describe(). Escaping comes last, so that a dot or other pattern character
    // in a locale's date format stands for itself. "2017/08/26 10:00:00" is thus looked for as
    // "2017-08-26 10:00:00".
    auto form = [](QString text) {
        return QRegularExpression::escape(text.replace(QLatin1Char('/'), QLatin1Char('-')));
    };
    // There are two alternatives, one for either end of the run. A key made in a second strictly
    // between them would not match, so cases that may run for several seconds use a looser pattern
    // instead of this function.
    const QRegularExpression pattern(
        QStringLiteral("^(?:%1|%2)\\*[0-9]{5}$").arg(form(run.before), form(run.after)));
    return pattern.match(run.key).hasMatch() && !run.key.contains(QLatin1Char('/'));
}

QByteArray describe(const KeyRun& run) {
    // The three texts go into one arg() call, which fills the places in a single pass. Chained
    // calls would take a "%1" inside a key for a place to fill.
    return QStringLiteral("key \"%1\", made between \"%2\" and \"%3\"")
        .arg(run.key, run.before, run.after)
        .toUtf8();
}

// The value in the settings file, read with Qt's own INI reader.
QVariant valueInFile(const QString& file) {
    // A missing key gives an invalid QVariant, and an unquoted value with a comma in it reads as a
    // string list. Comparing the result with QVariant(run.key) therefore also fails for a key that
    // was not stored, or that was stored without the quotes it needs.
    const QSettings settings(file, QSettings::IniFormat);
    return settings.value(kKeyPath);
}

// Writes as an outside program would, with QSettings rather than the store under test. setValue()
// changes memory alone; sync() brings it to disk, and a failure can be seen in status() only after
// that.
bool store(const QString& file, const QString& path, const QString& value) {
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(path, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// Opening with WriteOnly creates the file or empties an old one, so the bytes given become the
// whole content. No folder is created. The QFile is closed as the function returns, which makes
// the bytes visible to the code under test.
bool writeBytes(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The most memory this process has held since resetPeakMemory(), in KiB (Linux's VmHWM).
long peakMemoryKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        // For a line such as "VmHWM:    5120 kB", mid(6) drops the label, trimmed() drops the
        // padding and the part before the next blank gives 5120. If the file cannot be opened or
        // has no such line, the result is 0.
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return 0;
}

// Starts the peak over from the memory held now.
bool resetPeakMemory() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // Writing "5" is Linux's request to reset the peak resident size. Callers must check the
    // result: without the reset, an earlier and higher peak would hide what the measured call
    // uses.
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// While it lives, file permissions bind this thread as they bind any user, also as root:
// the two capabilities that override them are off in its effective set (any other user
// lacks them anyway).
class PermissionsBind {
public:
    PermissionsBind() {
        // For a user other than root, or when the present sets cannot be read, nothing is changed
        // and m_lowered stays false, so the destructor has nothing to undo.
        if (geteuid() != 0 || syscall(SYS_capget, &m_header, m_saved) != 0) {
            return;
        }
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        // The bits are cleared in the effective set alone. They stay in the permitted set, which
        // is what allows the destructor to raise them again. Both capability numbers are below 32,
        // so they lie in the first of the two structures.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    // Restores the whole saved state, and only if the constructor changed it. Capabilities belong
    // to a thread, so the object must end on the thread that made it. The tests declare it after
    // ModeFor, so it is destroyed first and the old mode is put back with the capabilities already
    // restored.
    ~PermissionsBind() {
        if (m_lowered) {
            syscall(SYS_capset, &m_header, m_saved);
        }
    }
    // A copy would restore the saved capabilities at its own end, while the original still counts
    // on their being off.
    PermissionsBind(const PermissionsBind&) = delete;
    PermissionsBind& operator=(const PermissionsBind&) = delete;

private:
    // The 0 is the process id and means the calling thread. The header is not const because the
    // system calls take it by a plain pointer and the kernel may write to it.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface spreads 64 capability bits over two structures of 32, so the
    // array must have two elements; with fewer the kernel would write past its end.
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

// Sets a file or folder's permission bits, and puts the old ones back when it ends.
class ModeFor {
public:
    // A constructor cannot return a failure, so callers check valid() before they rely on the
    // mode. If stat() fails, chmod() is not tried.
    ModeFor(const QString& path, mode_t mode) : m_path(QFile::encodeName(path)) {
        struct stat info {};
        m_valid = ::stat(m_path.constData(), &info) == 0 && ::chmod(m_path.constData(), mode) == 0;
        // The mask keeps the permission, set-id and sticky bits and drops the file type that
        // st_mode also carries. After a failed stat() the zeroed structure gives 0, which is not
        // used because m_valid is false.
        m_old = info.st_mode & 07777;
    }
    // The old mode is put back by path, so the file or folder must still stand at that path when
    // the object ends. The tests keep to this by using it where the file is expected to stay in
    // place.
    ~ModeFor() {
        if (m_valid) {
            ::chmod(m_path.constData(), m_old);
        }
    }
    bool valid() const { return m_valid; }
    ModeFor(const ModeFor&) = delete;
    ModeFor& operator=(const ModeFor&) = delete;

private:
    QByteArray m_path;
    mode_t m_old = 0;
    bool m_valid = false;
};

// What a kept file's name looks like beside the settings file, and the second it was made.
const QRegularExpression kKeptName(
    QStringLiteral("^sx_QQ1234567890_qd_20170826\\.ini\\.unreadable-(\\d{8}-\\d{6})(-\\d+)?$"));

// The name a file gets if it is kept at this moment and the name is still free. For 10:00:00 on 26
// August 2017 it ends in "20170826-100000". The optional "-" and number that kKeptName also
// accepts is not added here.
QString keptNameFor(const QDateTime& moment) {
    return QStringLiteral("sx_QQ1234567890_qd_20170826.ini.unreadable-") +
           moment.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// Loads the install key from a store that holds `content`, a usable key in it: the key read
// is `key`, and neither the file (rewriting it would drop the lines the store cannot parse)
// nor the folder around it (nothing is kept aside) changes.
void checkKeyReadFromUnchangedStore(ClientFixture& client, const QByteArray& content,
                                    const QString& key) {
    QVERIFY(writeBytes(client.settingsFile(), content));
    // Taken after the write, so that the settings file itself is in the list and the later
    // comparison shows any file added or lost.
    const QStringList entriesBefore = entriesOf(client.configFolder());

    load_install_key(client.session().deployment, client.link());

    QCOMPARE(client.link().install_key(), key);
    QCOMPARE(bytesOf(client.settingsFile()), content);
    QCOMPARE(entriesOf(client.configFolder()), entriesBefore);
}

// Gives the decoded form text of the registrations, in the order of the stub's request list. The
// filter is needed because a whole start-up also asks for list.txt and tijiao.asp.
QStringList registeredKeys(const StubService& stub) {
    QStringList keys;
    for (const StubRequest& request : stub.requests()) {
        if (request.path.endsWith(QLatin1String("/ip.asp"))) {
            keys.append(request.decoded);
        }
    }
    return keys;
}

}  // namespace

// The file must be missing at the start, since otherwise the key could come from it. The case then
// follows the key through to the disk: its form, the path built from the fixture's folder and
// settings_app_name, the value Qt reads, and the bytes.
void InstallKeyTest::firstRunStoresANewKey() {
    ClientFixture client;
    QVERIFY(!QFileInfo::exists(client.settingsFile()));

    const KeyRun run = loadKey(client);

    QVERIFY2(isNewKey(run), describe(run).constData());
    QCOMPARE(client.settingsFile(), client.configFolder() + QStringLiteral("/") +
                                        client.session().deployment.settings_app_name +
                                        QStringLiteral(".ini"));
    QCOMPARE(valueInFile(client.settingsFile()), QVariant(run.key));
    // The key as it is, unless this locale's key holds what the store quotes.
    const QByteArray text = bytesOf(client.settingsFile());
    // Two line ends mean a header line and one entry, with nothing else in the file. This holds
    // for a quoted key too, so it is checked before the exact comparison, which applies only to
    // keys that need no quotes.
    QVERIFY2(text.startsWith("[Startup]\nkey=") && text.endsWith("\n") && text.count('\n') == 2,
             text.constData());
    if (!run.key.contains(QRegularExpression(QStringLiteral("^ | $|[,;=\"\\\\]")))) {
        QCOMPARE(text, "[Startup]\nkey=" + run.key.toUtf8() + "\n");
    }
    QVERIFY(client.boxes().shown().isEmpty());
}

void InstallKeyTest::storedValue_data() {
    // A stored key counts from ten UTF-16 code units on, whatever they are. Blanks are not trimmed
    // and slashes are not changed; a shorter value is replaced by a new key.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("kept");

    QTest::newRow("empty value") << QString() << false;
    QTest::newRow("9 digits") << QStringLiteral("123456789") << false;
    QTest::newRow("9 Chinese characters") << QStringLiteral("一二三四五六七八九") << false;
    // Four emoji of two code units each and one letter make 9, one too few. The row with five
    // emoji makes 10 and is kept, though a reader sees only five characters: the length is that of
    // the QString, not a count of characters or UTF-8 bytes.
    QTest::newRow("9 code units with surrogate pairs")
        << QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600a") << false;
    QTest::newRow("10 letters") << QStringLiteral("abcdefghij") << true;
    QTest::newRow("10 blanks") << QStringLiteral("          ") << true;
    QTest::newRow("10 Chinese characters") << QStringLiteral("关键词关键词关键词关") << true;
    QTest::newRow("10 code units in 5 emoji")
        << QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600") << true;
    QTest::newRow("slashes are kept") << QStringLiteral("2017/08/26 10:00:00*12345") << true;
    QTest::newRow("a key of the new form") << QStringLiteral("2017-08-26 10:00:00*12345") << true;
    QTest::newRow("a long text") << QString(300, QLatin1Char('x')) << true;
}

void InstallKeyTest::storedValue() {
    QFETCH(QString, stored);
    QFETCH(bool, kept);

    ClientFixture client;
    QVERIFY(store(client.settingsFile(), kKeyPath, stored));
    const QByteArray bytesBefore = bytesOf(client.settingsFile());

    const KeyRun run = loadKey(client);

    // A usable key must leave the file byte for byte as it was, so that a mere start does not
    // rewrite the user's settings. For a short one the new key must also have reached the file,
    // not just the link.
    if (kept) {
        QCOMPARE(run.key, stored);
        QCOMPARE(bytesOf(client.settingsFile()), bytesBefore);
    } else {
        QVERIFY2(isNewKey(run), describe(run).constData());
        QCOMPARE(valueInFile(client.settingsFile()), QVariant(run.key));
    }
}

// The lines here miss Startup/key narrowly in one way or another: no section, another section, a
// section whose name merely begins with Startup, a longer name, a name that ends in "key", and
// comments of both kinds. Any of the values would be long enough to be taken if its line were
// matched.
void InstallKeyTest::aKeyElsewhereInTheStoreDoesNotCount() {
    ClientFixture client;
    const QString file = client.settingsFile();
    const QByteArray before(
        "key=in-no-section-key\n"
        "[Other]\n"
        "key=other-section-key\n"
        "[Startup]\n"
        "keys=longer-name-key\n"
        "my key=prefixed-name-key\n"
        "; key=a-commented-key\n"
        "# key=another-commented-key\n"
        "\n"
        "[Startup.old]\n"
        "key=another-section-key\n");
    QVERIFY(writeBytes(file, before));

    const KeyRun run = loadKey(client);

    QVERIFY2(isNewKey(run), describe(run).constData());
    // Added after the last entry of [Startup]; every other line as it was.
    const qsizetype at = before.indexOf("; key=");
    // Comments and blank lines are not entries. The new line therefore goes directly after "my
    // key=prefixed-name-key" and before the two comments, although these also stand within
    // [Startup].
    QCOMPARE(bytesOf(file),
             before.first(at) + "key=" + run.key.toUtf8() + "\n" + before.sliced(at));
    const QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.value(kKeyPath), QVariant(run.key));
    QCOMPARE(settings.value(QStringLiteral("Other/key")), QVariant("other-section-key"));
    QCOMPARE(settings.value(QStringLiteral("Startup/keys")), QVariant("longer-name-key"));
    // The folder holds the settings file alone: writing left no temporary file, and a file that
    // parses is not kept aside.
    QCOMPARE(entriesOf(client.configFolder()), QStringList{QFileInfo(file).fileName()});
}

void InstallKeyTest::aShortKeyIsReplacedInItsLine() {
    ClientFixture client;
    const QString file = client.settingsFile();
    // The head ends just after the blank that follows "=". That blank belongs to the value, which
    // reads as " short;" with 7 code units and is too short for a key. The section and the name
    // are in another letter case, so matching them must ignore case.
    const QByteArray head("; typed by hand\r\n[STARTUP]\r\n  Key = ");
    const QByteArray tail("\r\nother=1\r\n\r\n[Window]\r\nwidth=655\r\n");
    QVERIFY(writeBytes(file, head + "short;" + tail));

    const KeyRun run = loadKey(client);

    QVERIFY2(isNewKey(run), describe(run).constData());
    // The name and what stands before its "=" stay as typed; the value is the new key.
    QCOMPARE(bytesOf(file), head.chopped(1) + run.key.toUtf8() + tail);
    load_install_key(client.session().deployment, client.link());
    QCOMPARE(client.link().install_key(), run.key);
}

// The inner blocks stand for two runs of the client. The first fixture is gone before the second
// is made, and the temporary folder outlives both, so the file is the one thing that can carry the
// key across.
void InstallKeyTest::aSecondRunUsesTheSameKey() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ClientFixture::Options options;
    options.configFolder = folder.path();

    QString first;
    QByteArray bytesAfterFirst;
    {
        ClientFixture client(options);
        const KeyRun run = loadKey(client);
        QVERIFY2(isNewKey(run), describe(run).constData());
        first = run.key;
        bytesAfterFirst = bytesOf(client.settingsFile());
    }
    {
        ClientFixture client(options);
        // The new fixture starts without a key. This check gives the next comparison its meaning:
        // the key found there was read from the file and is not left over from the first run.
        QCOMPARE(client.link().install_key(), QString());
        load_install_key(client.session().deployment, client.link());
        QCOMPARE(client.link().install_key(), first);
        QCOMPARE(bytesOf(client.settingsFile()), bytesAfterFirst);
    }
}

void InstallKeyTest::aRemovedKeyIsMadeAgain() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ClientFixture::Options options;
    options.configFolder = folder.path();
    const QString oldKey = QStringLiteral("stored-key-0001");

    {
        ClientFixture client(options);
        QVERIFY(store(client.settingsFile(), kKeyPath, oldKey));
        load_install_key(client.session().deployment, client.link());
        QCOMPARE(client.link().install_key(), oldKey);
        // The key is removed through QSettings and synced before the second run starts, so that
        // run finds the settings without the entry and must treat this as a first run.
        QSettings settings(client.settingsFile(), QSettings::IniFormat);
        settings.remove(kKeyPath);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    {
        ClientFixture client(options);
        const KeyRun run = loadKey(client);
        QVERIFY2(isNewKey(run), describe(run).constData());
        QCOMPARE(valueInFile(client.settingsFile()), QVariant(run.key));
    }
}

// These rows also serve storeRefusesToReadAnUnreadableStore, so a change here alters both cases.
// The second row holds a key that would be usable, which shows that it must not be replaced merely
// because it cannot be read.
void InstallKeyTest::unreadableStore_data() {
    QTest::addColumn<bool>("directory");  // the settings file is a folder
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("the settings file is a folder") << true << QByteArray();
    QTest::newRow("a file without read permission")
        << false << QByteArray("[Startup]\nkey=2017-08-26 10:00:00*12345\n");
}

void InstallKeyTest::unreadableStore() {
    QFETCH(bool, directory);
    QFETCH(QByteArray, content);

    ClientFixture client;
    const QString file = client.settingsFile();
    if (directory) {
        QVERIFY(QDir().mkpath(file));
    } else {
        QVERIFY(writeBytes(file, content));
    }
    const QStringList entriesBefore = entriesOf(client.configFolder());
    {
        // The block ends before the checks below, because the file has to be readable again for
        // its bytes to be compared. The folder row gets an ordinary mode: a folder at that path
        // cannot be read as a file whatever its permissions are.
        const ModeFor mode(file, directory ? 0755 : 0);
        QVERIFY(mode.valid());
        const PermissionsBind permissionsBind;

        load_install_key(client.session().deployment, client.link());
    }

    // The fixed key has nine digits, one fewer than a stored key needs. If it ever stood in the
    // file, a later run would replace it, as the row "9 digits" of storedValue shows.
    QCOMPARE(client.link().install_key(), QStringLiteral("123456789"));
    // Nothing is stored: no file beside it, and the store itself is as it was.
    QCOMPARE(entriesOf(client.configFolder()), entriesBefore);
    if (directory) {
        QVERIFY(QFileInfo(file).isDir());
        QCOMPARE(entriesOf(file), QStringList());
    } else {
        QCOMPARE(bytesOf(file), content);
    }
    QVERIFY(client.boxes().shown().isEmpty());
}

void InstallKeyTest::unwritableFolderGivesAKeyForEachRun() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString notAFolder = folder.filePath(QStringLiteral("afile"));
    QVERIFY(writeBytes(notAFolder, "a file, not a folder\n"));
    ClientFixture::Options options;
    // The configuration folder would have to lie inside a regular file, which no user can create,
    // not even root. That is why no PermissionsBind is needed here.
    options.configFolder = notAFolder + QStringLiteral("/config");

    for (int runNumber = 1; runNumber <= 2; ++runNumber) {
        ClientFixture client(options);
        const KeyRun run = loadKey(client);
        // A store that is absent reads as empty and is not an error, so the run makes a new key
        // rather than taking "123456789". That the key then cannot be stored must neither stop the
        // run nor show a message.
        QVERIFY2(isNewKey(run), describe(run).constData());
        QVERIFY(!QFileInfo::exists(client.settingsFile()));
        QVERIFY(client.boxes().shown().isEmpty());
    }
    QCOMPARE(bytesOf(notAFolder), QByteArray("a file, not a folder\n"));
    QCOMPARE(entriesOf(folder.path()), QStringList{QStringLiteral("afile")});
}

void InstallKeyTest::aFileThatDoesNotParseIsKeptBeside_data() {
    QTest::addColumn<QByteArray>("content");

    // Files that are not INI at all: no section of them names [Startup], so only reading
    // the whole file shows that they cannot be the store.
    QTest::newRow("JSON") << QByteArray(
        "{\"Startup\": {\"key\": \"2017-08-26 10:00:00*12345\"}}\n");
    QTest::newRow("plain text") << QByteArray("hello world\nthis is not ini\n");
    QByteArray binary;
    // The 1024 bytes run through all 256 byte values four times, NUL and the line ends among them.
    for (int i = 0; i < 1024; ++i) {
        binary.append(char(i % 256));
    }
    QTest::newRow("binary") << binary;
    // INI gone wrong.
    QTest::newRow("an unclosed section") << QByteArray("[Startup\nkey=abcdefghijk\n");
    QTest::newRow("control characters") << QByteArray("[Startup]\n\x01\x02 garbage\n");
    QTest::newRow("no key, and malformed outside [Startup]")
        << QByteArray("[Startup]\nother=1\n[Other]\n\x01\x02 garbage\n");
    // Until now this file kept its bytes and gave a key for each run alone.
    QTest::newRow("a value too short to be a key, and malformed elsewhere")
        << QByteArray("[Startup]\nkey=short\n[Other]\n\x01\x02 garbage\n");
    QTest::newRow("not UTF-8") << QByteArray("[Startup]\nname=\xC0\xAF\xFF\n");
    // The literal macro takes its length from the array. A QByteArray made from a plain char
    // pointer would stop at the first NUL and lose the very byte this row is about.
    QTest::newRow("a NUL byte") << QByteArrayLiteral("[Startup]\nname=a\0b\n");
    QTest::newRow("UTF-16") << QByteArrayLiteral("\xFF\xFE[\0S\0]\0\n\0");
    // A header with text after it does not count as a header. The key of 11 letters below it is
    // thus in no [Startup] section and cannot save the file from being moved aside.
    QTest::newRow("text after a section header")
        << QByteArray("[Startup] the first\nkey=abcdefghijk\n");
    QTest::newRow("an entry without a name") << QByteArray("[Startup]\n=abcdefghijk\n");
    // Read line by line, the value is "2017 with its opening quote, 5 code units and too short for
    // a key. The following line has no equals sign, so the file does not parse either.
    QTest::newRow("a value carried on to the next line")
        << QByteArray("[Startup]\nkey=\"2017\n-08-26 10:00:00*12345\"\n");
}

void InstallKeyTest::aFileThatDoesNotParseIsKeptBeside() {
    QFETCH(QByteArray, content);

    ClientFixture client;
    const QString file = client.settingsFile();
    QVERIFY(writeBytes(file, content));

    // Two times are taken because the clock may pass into the next second during the run. The
    // name's time is later compared with them as text, which orders correctly because the format
    // has a fixed width and runs from year to second.
    const QDateTime before = QDateTime::currentDateTime();
    const KeyRun run = loadKey(client);
    const QDateTime after = QDateTime::currentDateTime();

    // A new key, stored as for a first run...
    QVERIFY2(isNewKey(run), describe(run).constData());
    QCOMPARE(bytesOf(file), QByteArray("[Startup]\nkey=") + run.key.toUtf8() + "\n");
    // ...and the file that stood there, whole, under a name of the moment.
    const QStringList entries = entriesOf(client.configFolder());
    QCOMPARE(entries.size(), 2);
    QVERIFY(entries.contains(QFileInfo(file).fileName()));
    // Picks whichever of the two entries is not the settings file. This relies on the count of
    // exactly two checked just above.
    const QString kept = entries.at(entries.at(0) == QFileInfo(file).fileName() ? 1 : 0);
    const QRegularExpressionMatch name = kKeptName.match(kept);
    QVERIFY2(name.hasMatch(), qPrintable(kept));
    QVERIFY2(name.captured(1) >= before.toString(QStringLiteral("yyyyMMdd-HHmmss")) &&
                 name.captured(1) <= after.toString(QStringLiteral("yyyyMMdd-HHmmss")),
             qPrintable(kept));
    // The plain name was free in this folder, so no number may follow the time.
    // keptFilesNeverReplaceWhatIsThere covers the case where it is taken.
    QVERIFY2(name.captured(2).isEmpty(), qPrintable(kept));
    QCOMPARE(bytesOf(client.configFolder() + QLatin1Char('/') + kept), content);
    QVERIFY(client.boxes().shown().isEmpty());

    // The store is mended: the next run uses that key and keeps nothing more.
    load_install_key(client.session().deployment, client.link());
    QCOMPARE(client.link().install_key(), run.key);
    QCOMPARE(entriesOf(client.configFolder()), entries);
}

void InstallKeyTest::keptFilesNeverReplaceWhatIsThere() {
    ClientFixture client;
    const QString folder = client.configFolder() + QLatin1Char('/');
    const QString file = client.settingsFile();
    // The names of this second and the next ones are taken already: by files kept before,
    // a folder, and a symbolic link to nowhere, which a rename must not follow.
    const QDateTime now = QDateTime::currentDateTime();
    // Five seconds' worth of names are taken, so a run that starts within that time meets an
    // occupied one. For the first second the name with "-2" is taken as well, so trying a single
    // alternative is not enough. A slower run finds its plain name free, and the checks still
    // hold.
    QStringList taken;
    for (int second = 0; second < 5; ++second) {
        taken.append(keptNameFor(now.addSecs(second)));
    }
    taken.append(taken.first() + QStringLiteral("-2"));
    for (const QString& name : taken) {
        // Position 1 becomes the dangling link and position 2 the folder; the rest are files that
        // hold their own name as content. The loop after the run uses the same positions, so the
        // two must be changed together.
        if (name == taken.at(1)) {
            QVERIFY(QFile::link(folder + QStringLiteral("nowhere"), folder + name));
        } else if (name == taken.at(2)) {
            QVERIFY(QDir().mkpath(folder + name));
        } else {
            QVERIFY(writeBytes(folder + name, name.toUtf8()));
        }
    }
    const QByteArray content("not INI, the newest\n");
    QVERIFY(writeBytes(file, content));
    const QStringList entriesBefore = entriesOf(client.configFolder());

    const KeyRun run = loadKey(client);

    QVERIFY2(isNewKey(run), describe(run).constData());
    for (const QString& name : taken) {
        if (name == taken.at(1)) {
            // The link must still point to the missing target, and the target must still be
            // missing. Had the kept file been written through the link, it would have appeared
            // there.
            QCOMPARE(QFileInfo(folder + name).symLinkTarget(), folder + QStringLiteral("nowhere"));
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("nowhere")));
        } else if (name == taken.at(2)) {
            QCOMPARE(entriesOf(folder + name), QStringList());
        } else {
            QCOMPARE(bytesOf(folder + name), name.toUtf8());
        }
    }
    // Removing the names seen before leaves what the run added. The settings file is in both
    // lists, first as the broken file and then as the new store, so the one name left is that of
    // the kept file.
    QStringList added = entriesOf(client.configFolder());
    for (const QString& name : entriesBefore) {
        added.removeOne(name);
    }
    QCOMPARE(added.size(), 1);
    QVERIFY2(kKeptName.match(added.first()).hasMatch(), qPrintable(added.first()));
    QVERIFY2(!taken.contains(added.first()), qPrintable(added.first()));
    QCOMPARE(bytesOf(folder + added.first()), content);
}

void InstallKeyTest::aFileThatCannotBeMovedAsideGivesTheUnreadableKey() {
    ClientFixture client;
    const QString file = client.settingsFile();
    const QByteArray content("{\"Startup\": {\"key\": \"2017-08-26 10:00:00*12345\"}}\n");
    QVERIFY(writeBytes(file, content));
    const QStringList entriesBefore = entriesOf(client.configFolder());
    {
        // Renaming needs write permission on the folder, not on the file. The file can therefore
        // be read and found not to parse, but it cannot be moved out of the way.
        const ModeFor readOnly(client.configFolder(), 0555);
        QVERIFY(readOnly.valid());
        const PermissionsBind permissionsBind;

        // Two runs give the same fixed key and leave the file alone. Making a new key would be
        // pointless here, since it could be stored only by overwriting the content that could not
        // be kept.
        for (int runNumber = 1; runNumber <= 2; ++runNumber) {
            load_install_key(client.session().deployment, client.link());
            QCOMPARE(client.link().install_key(), QStringLiteral("123456789"));
        }
    }
    QCOMPARE(entriesOf(client.configFolder()), entriesBefore);
    QCOMPARE(bytesOf(file), content);
    QVERIFY(client.boxes().shown().isEmpty());
}

void InstallKeyTest::aStoreMalformedElsewhereKeepsItsKeyAndItsBytes_data() {
    // A usable key in [Startup] outweighs damage elsewhere in the file. The same garbage after
    // "key=short" or after no key at all gets the file moved aside, as the rows of
    // aFileThatDoesNotParseIsKeptBeside show.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");

    QTest::newRow("a key")
        << QByteArray("[Startup]\nkey=2017-08-26 10:00:00*12345\n[Other]\n\x01\x02 garbage\n")
        << QStringLiteral("2017-08-26 10:00:00*12345");
    QTest::newRow("a key after a line that is not INI")
        << QByteArray("hello world\n[Startup]\nkey=2017-08-26 10:00:00*12345\n")
        << QStringLiteral("2017-08-26 10:00:00*12345");
    QTest::newRow("a key edited by hand")
        << QByteArray("[Startup]\nkey=abc,defghijk\n[Other]\n\x01\x02 garbage\n")
        << QStringLiteral("abc,defghijk");
    QTest::newRow("a key, and bytes that are not UTF-8 elsewhere")
        << QByteArray("[Other]\nname=\xC0\xAF\xFF\n[Startup]\nkey=2017-08-26 10:00:00*12345\n")
        << QStringLiteral("2017-08-26 10:00:00*12345");
    QTest::newRow("a key, and a NUL byte elsewhere")
        << QByteArrayLiteral("[Startup]\nkey=2017-08-26 10:00:00*12345\n[Other]\nname=a\0b\n")
        << QStringLiteral("2017-08-26 10:00:00*12345");
    QTest::newRow("a key in a [Startup] after a broken one")
        << QByteArray("[Startup\nkey=not-this-one-1\n[Startup]\nkey=2017-08-26 10:00:00*12345\n")
        << QStringLiteral("2017-08-26 10:00:00*12345");
}

void InstallKeyTest::aStoreMalformedElsewhereKeepsItsKeyAndItsBytes() {
    QFETCH(QByteArray, content);
    QFETCH(QString, key);

    ClientFixture client;
    checkKeyReadFromUnchangedStore(client, content, key);
    // QVERIFY and QCOMPARE leave only the function they stand in. After a failure in the helper
    // this function would run on, so it has to ask.
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(client.boxes().shown().isEmpty());
}

void InstallKeyTest::aHandEditedKeyIsUsedAsTyped_data() {
    // The rule behind these rows: the key is everything from "=" to the line end, with blanks,
    // semicolons and further equals signs included. The one exception is a value in exactly the
    // quoted form that the store itself writes.
    QTest::addColumn<QByteArray>("line");  // after "[Startup]\n", unless it names a section
    QTest::addColumn<QString>("key");

    QTest::newRow("a comma") << QByteArray("key=abc,defghijk\n") << QStringLiteral("abc,defghijk");
    QTest::newRow("a semicolon") << QByteArray("key=abcdefghij;note\n")
                                 << QStringLiteral("abcdefghij;note");
    QTest::newRow("blanks around")
        << QByteArray("key=  spaced key  \n") << QStringLiteral("  spaced key  ");
    QTest::newRow("a tab inside") << QByteArray("key=abcde\tfghij\n")
                                  << QStringLiteral("abcde\tfghij");
    // The blank before "=" belongs to neither name nor value, but the one after it is part of the
    // key, which makes this one 11 code units long.
    QTest::newRow("blanks around the equals sign")
        << QByteArray("key = abcdefghij\n") << QStringLiteral(" abcdefghij");
    // The store puts quotes only around a text that needs them. This text does not, so the quotes
    // must have been typed and are part of the key, unlike those around the text with a comma
    // further down.
    QTest::newRow("quotes around a plain text")
        << QByteArray("key=\"abcdefghij\"\n") << QStringLiteral("\"abcdefghij\"");
    QTest::newRow("backslashes of a Windows path")
        << QByteArray("key=C:\\keys\\mine.txt\n") << QStringLiteral("C:\\keys\\mine.txt");
    QTest::newRow("a hash") << QByteArray("key=abc#defghij\n") << QStringLiteral("abc#defghij");
    QTest::newRow("an equals sign")
        << QByteArray("key=a=b=c=d=e=f\n") << QStringLiteral("a=b=c=d=e=f");
    QTest::newRow("Qt's own type marks")
        << QByteArray("key=@ByteArray(abcdefghij)\n") << QStringLiteral("@ByteArray(abcdefghij)");
    QTest::newRow("Chinese and a comma")
        << QByteArray("key=关键词，登记,一二三四\n") << QStringLiteral("关键词，登记,一二三四");
    QTest::newRow("CR LF line ends")
        << QByteArray("key=abc,defghijk\r\nother=1\r\n") << QStringLiteral("abc,defghijk");
    QTest::newRow("no line end at the end of the file")
        << QByteArray("key=abcdefghij;") << QStringLiteral("abcdefghij;");
    // Of several lines for the same name the last one counts. The write side follows the same rule
    // and replaces the last one, so a key just written is the key read next.
    QTest::newRow("the last of two lines")
        << QByteArray("key=first,key-1\nkey=second,key-2\n") << QStringLiteral("second,key-2");
    QTest::newRow("[Startup] with blanks, after another section's key")
        << QByteArray("[Other]\nkey=not this one\n [ Startup ] \nkey=abc;defghijk\n")
        << QStringLiteral("abc;defghijk");
    QTest::newRow("names in other letter case")
        << QByteArray("[STARTUP]\nKEY=abcdefghij\n") << QStringLiteral("abcdefghij");
    QTest::newRow("blanks before the name")
        << QByteArray(" \tkey=abcdefghij\n") << QStringLiteral("abcdefghij");
    QTest::newRow("the last line of two [Startup] sections")
        << QByteArray(
               "[Startup]\nkey=first-key-1\n[Other]\nkey=other-key\n[startup]\n"
               "key=second-key-2\n")
        << QStringLiteral("second-key-2");
    QTest::newRow("a byte-order mark")
        << QByteArray("\xEF\xBB\xBF[Startup]\nkey=abcdefghij\n") << QStringLiteral("abcdefghij");
    QTest::newRow("CR line ends") << QByteArray("[Startup]\rkey=abc,defghijk\rother=1\r")
                                  << QStringLiteral("abc,defghijk");
    QTest::newRow("comments of both kinds")
        << QByteArray("; one\n# two\n[Startup]\n# key=not this\nkey=abcdefghij\n; key=nor this\n")
        << QStringLiteral("abcdefghij");
    // The quoting the client wrote its keys in reads as what was written.
    QTest::newRow("the client's quotes around a comma")
        << QByteArray("key=\"2017-08-26, 10:00:00*12345\"\n")
        << QStringLiteral("2017-08-26, 10:00:00*12345");
    // This key begins with a blank, which is why the store quotes it. Without the quotes, a reader
    // that trims values would lose the blank.
    QTest::newRow("the client's quotes around a leading blank")
        << QByteArray("key=\" 上午10:00:00*12345\"\n") << QStringLiteral(" 上午10:00:00*12345");
    QTest::newRow("the store's quotes with a quote and a backslash")
        << QByteArray("key=\"a,\\\"quoted\\\" C:\\\\key\"\n")
        << QStringLiteral("a,\"quoted\" C:\\key");
    // Qt's other escapes are no part of the store's form: typed, they read as typed.
    QTest::newRow("Qt's tab escape")
        << QByteArray("key=abcde\\tfghij\n") << QStringLiteral("abcde\\tfghij");
    QTest::newRow("Qt's quote escape without quotes")
        << QByteArray("key=a\\\"quoted\\\"key\n") << QStringLiteral("a\\\"quoted\\\"key");
    // The comma would call for quotes, but within them the store writes a backslash only before a
    // quote or another backslash. "\x41" is not of that form, so the whole text, quotes included,
    // is taken as typed.
    QTest::newRow("quotes around a hex escape")
        << QByteArray("key=\"a,b\\x41cdefghij\"\n") << QStringLiteral("\"a,b\\x41cdefghij\"");
}

void InstallKeyTest::aHandEditedKeyIsUsedAsTyped() {
    QFETCH(QByteArray, line);
    QFETCH(QString, key);

    ClientFixture client;
    // A row that names its section is the whole file.
    const QByteArray content =
        line.toLower().contains("[startup") ? line : QByteArray("[Startup]\n") + line;
    checkKeyReadFromUnchangedStore(client, content, key);
}

void InstallKeyTest::storeKeepsWhatIsWritten_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("written");  // after "key="

    // `written` left out: the text as it is.
    auto row = [](const char* name, const QString& value, const QByteArray& written = {}) {
        // A null array means that the argument was left out, which differs from an empty one. The
        // text itself is then the expected form, as for a value that needs no quotes.
        QTest::newRow(name) << value << (written.isNull() ? value.toUtf8() : written);
    };
    row("a key", QStringLiteral("2017-08-26 10:00:00*12345"));
    row("a key of zh_CN", QStringLiteral("2017-8-26 下午3:04:05*12345"));
    row("a key of ar_EG, Arabic-Indic digits",
        QStringLiteral("٢٦\u200F-٨\u200F-٢٠١٧ ٣:٠٤:٠٥ م*12345"));
    row("a key of en_US, a narrow no-break space", QStringLiteral("8-26-17 3:04:05\u202FPM*12345"));
    // Only the ordinary blank at an end calls for quotes. The wide blank U+3000 at both ends is
    // written as it is and must still come back.
    row("other blanks at the ends", QStringLiteral("\u3000上午\u00A0 10:00\u3000"));
    row("a hash and brackets", QStringLiteral("a#b[c]d*e"));
    row("line separators of Unicode", QStringLiteral("abc\u2028def\u0085ghi"));
    row("a surrogate pair", QStringLiteral("\U0001F600"));
    row("an at sign inside", QStringLiteral("a@ByteArray(b)"));
    row("empty", QString());
    row("a comma", QStringLiteral("2017-08-26, 10:00:00*12345"), "\"2017-08-26, 10:00:00*12345\"");
    row("a leading blank", QStringLiteral(" 上午10:00:00*12345"), "\" 上午10:00:00*12345\"");
    row("a trailing blank", QStringLiteral("abcdefghij "), "\"abcdefghij \"");
    row("a semicolon and an equals sign", QStringLiteral("a;b=c"), "\"a;b=c\"");
    // A quote or a backslash inside the text brings the outer quotes and gets a backslash before
    // it: C:\key is written as C:\\key, and "quoted" as \"quoted\".
    row("a quote and a backslash", QStringLiteral("a \"quoted\" C:\\key"),
        "\"a \\\"quoted\\\" C:\\\\key\"");
    row("quotes only", QStringLiteral("\"abcdefghij\""), "\"\\\"abcdefghij\\\"\"");
    row("a backslash at the end", QStringLiteral("abc\\"), "\"abc\\\\\"");
}

void InstallKeyTest::storeKeepsWhatIsWritten() {
    QFETCH(QString, value);
    QFETCH(QByteArray, written);

    ClientFixture client;
    const QString name = client.session().deployment.settings_app_name;
    platform::SettingsStore writer(name);
    QCOMPARE(writer.filePath(), client.settingsFile());
    // Reading from a file that does not exist gives an empty text and must not create the file, as
    // the next check confirms.
    QCOMPARE(platform::SettingsStore(name).read(QStringLiteral("Startup"), QStringLiteral("key")),
             QString());
    QVERIFY(!QFileInfo::exists(client.settingsFile()));

    writer.write(QStringLiteral("Startup"), QStringLiteral("key"), value);

    // On disk at once, in the store's form, for this store and for Qt's reader.
    QCOMPARE(bytesOf(client.settingsFile()), "[Startup]\nkey=" + written + "\n");
    QCOMPARE(valueInFile(client.settingsFile()).toString(), value);
    // A new SettingsStore does this reading, so the value must come from the file and not from
    // anything the writer may still hold.
    QCOMPARE(platform::SettingsStore(name).read(QStringLiteral("Startup"), QStringLiteral("key")),
             value);

    // What QSettings wrote for such a text, as earlier clients did, reads back the same,
    // where Qt quotes it as the store does: Qt escapes a quote or a backslash unquoted.
    if (!value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\\'))) {
        QVERIFY(QFile::remove(client.settingsFile()));
        QVERIFY(store(client.settingsFile(), kKeyPath, value));
        QCOMPARE(
            platform::SettingsStore(name).read(QStringLiteral("Startup"), QStringLiteral("key")),
            value);
    }
}

void InstallKeyTest::storeRefusesATextQtWouldReadOtherwise_data() {
    QTest::addColumn<QString>("value");

    QTest::newRow("a line break") << QStringLiteral("第一行\n第二行");
    QTest::newRow("a carriage return") << QStringLiteral("abcde\rfghij");
    QTest::newRow("a tab") << QStringLiteral("abcde\tfghij");
    QTest::newRow("a NUL") << QStringLiteral("abc") + QChar::Null + QStringLiteral("defghij");
    // The literal is cut in two after the escape because a hex escape takes in as many hex digits
    // as follow. Joined up, "\x01def" would be read as one number, since d, e and f are hex digits
    // too.
    QTest::newRow("a control character") << QStringLiteral(
        "abc\x01"
        "defghij");
    QTest::newRow("a delete character") << QStringLiteral(
        "abc\x7f"
        "defghij");
    // Half of a surrogate pair has no valid form in UTF-8, so it could not be read back from the
    // file as written.
    QTest::newRow("a lone surrogate") << QStringLiteral("abcdefghij") + QChar(0xD800);
    // Qt takes these for its type marks, quoted or not.
    QTest::newRow("Qt's byte array mark") << QStringLiteral("@ByteArray(abcdefghij)");
    QTest::newRow("two leading at signs") << QStringLiteral("@@abcdefghij");
    QTest::newRow("a leading at sign") << QStringLiteral("@abcdefghij");
}

void InstallKeyTest::storeRefusesATextQtWouldReadOtherwise() {
    QFETCH(QString, value);

    ClientFixture client;
    const QByteArray content("[Startup]\nkey=2017-08-26 10:00:00*12345\n");
    QVERIFY(writeBytes(client.settingsFile(), content));
    platform::SettingsStore store(client.session().deployment.settings_app_name);

    // A text the store will not take raises 5, and so does a refused name. Failures to read, write
    // or parse the file raise 75 in the cases below. The file already holds a good key, so the
    // check after this shows that the refusal came before any byte was changed.
    QCOMPARE(raisedFailure(
                 [&] { store.write(QStringLiteral("Startup"), QStringLiteral("key"), value); }),
             std::optional<qint32>(5));
    QCOMPARE(bytesOf(client.settingsFile()), content);
}

void InstallKeyTest::storeRefusesANameQtWouldReadOtherwise_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");

    // Each would open a quote, escape a character or end the line for Qt's reader, which
    // would then read other names, and maybe the next lines, in its place.
    QTest::newRow("a quote in a section") << QStringLiteral("Sec\"tion") << QStringLiteral("key");
    QTest::newRow("a backslash in a section") << QStringLiteral("Sec\\") << QStringLiteral("key");
    QTest::newRow("a semicolon in a section") << QStringLiteral("a;b") << QStringLiteral("key");
    QTest::newRow("a quote in a key") << QStringLiteral("Startup") << QStringLiteral("k\"ey");
    QTest::newRow("a backslash in a key") << QStringLiteral("Startup") << QStringLiteral("key\\");
}

void InstallKeyTest::storeRefusesANameQtWouldReadOtherwise() {
    QFETCH(QString, section);
    QFETCH(QString, key);

    ClientFixture client;
    const QByteArray content("[Startup]\nkey=2017-08-26 10:00:00*12345\n");
    QVERIFY(writeBytes(client.settingsFile(), content));
    platform::SettingsStore store(client.session().deployment.settings_app_name);

    // The value is an ordinary one, so the refusal can come only from the section or the key name.
    // The names are checked as well as the text because they are written to the same lines.
    QCOMPARE(raisedFailure([&] { store.write(section, key, QStringLiteral("abcdefghij")); }),
             std::optional<qint32>(5));
    QCOMPARE(bytesOf(client.settingsFile()), content);
}

void InstallKeyTest::storeWriteKeepsEveryOtherByte_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");  // "K" for the key written
    // False in the two rows where the file spells the section or the key in other letter case. The
    // store matches them regardless of case, while QSettings is not asked to.
    QTest::addColumn<bool>("qtReads");      // QSettings finds it as Startup/key

    const QByteArray bom("\xEF\xBB\xBF");
    // A null array stands for no file at all, and the test then writes nothing beforehand. The
    // expected bytes show that the store creates the file with a header and one entry.
    QTest::newRow("no file") << QByteArray() << QByteArray("[Startup]\nkey=K\n") << true;
    QTest::newRow("a byte-order mark only") << bom << bom + "[Startup]\nkey=K\n" << true;
    QTest::newRow("another section")
        << QByteArray("[Window]\nwidth=655\n")
        << QByteArray("[Window]\nwidth=655\n[Startup]\nkey=K\n") << true;
    QTest::newRow("no line end at the end of the file")
        << QByteArray("[Window]\nwidth=655")
        << QByteArray("[Window]\nwidth=655\n[Startup]\nkey=K\n") << true;
    // Added lines take the line end the file already uses. An unfinished last line is ended first,
    // so that "[Startup]" does not become part of "width=655".
    QTest::newRow("CR LF line ends")
        << QByteArray("; mine\r\n[Window]\r\nwidth=655")
        << QByteArray("; mine\r\n[Window]\r\nwidth=655\r\n[Startup]\r\nkey=K\r\n") << true;
    QTest::newRow("CR line ends") << QByteArray("[Window]\rwidth=655\r")
                                  << QByteArray("[Window]\rwidth=655\r[Startup]\rkey=K\r") << true;
    QTest::newRow("a short key among comments and other sections")
        << QByteArray("; keep me\n[Other]\nkey=x\n\n[Startup]\n# note\nkey=short\nafter=1\n[Z]\n")
        << QByteArray("; keep me\n[Other]\nkey=x\n\n[Startup]\n# note\nkey=K\nafter=1\n[Z]\n")
        << true;
    // The name, its letter case and the blanks before "=" stay. Everything after "=" goes, the
    // trailing "; note " included, because a reader of this store would take that for part of the
    // value.
    QTest::newRow("odd spacing, other letter case, a comment in the value")
        << QByteArray("[Startup]\r\n\t KEY  =  old  ; note \r\nx = 1\r\n")
        << QByteArray("[Startup]\r\n\t KEY  =K\r\nx = 1\r\n") << false;
    QTest::newRow("an empty value")
        << QByteArray("[Startup]\nkey=\n") << QByteArray("[Startup]\nkey=K\n") << true;
    QTest::newRow("the last of two keys")
        << QByteArray("[Startup]\nkey=one\n[Other]\na=b\n[Startup]\nkey=two\nz=1\n")
        << QByteArray("[Startup]\nkey=one\n[Other]\na=b\n[Startup]\nkey=K\nz=1\n") << true;
    // A last line without a line end is replaced and still has none afterwards: the write adds
    // nothing that the replacement does not need.
    QTest::newRow("the key on the last line, no line end")
        << QByteArray("[Startup]\nkey=short") << QByteArray("[Startup]\nkey=K") << true;
    // The new line follows "c=3", the last entry of the last [Startup], and not the blank line and
    // comment after it, which seem to belong to the next section.
    QTest::newRow("no key: after the last entry of the last [Startup]")
        << QByteArray("[Startup]\na=1\n[Other]\nb=2\n[Startup]\nc=3\n\n; next\n[Z]\nz=1\n")
        << QByteArray("[Startup]\na=1\n[Other]\nb=2\n[Startup]\nc=3\nkey=K\n\n; next\n[Z]\nz=1\n")
        << true;
    QTest::newRow("no key: after a [Startup] header alone at the end")
        << QByteArray("[Other]\nb=2\n [ startup ] ")
        << QByteArray("[Other]\nb=2\n [ startup ] \nkey=K\n") << false;
    QTest::newRow("a byte-order mark and a short key") << bom + "[Startup]\nkey=short\n"
                                                       << bom + "[Startup]\nkey=K\n"
                                                       << true;
    QTest::newRow("keys before any section")
        << QByteArray("a=1\nb=2\n") << QByteArray("a=1\nb=2\n[Startup]\nkey=K\n") << true;
}

void InstallKeyTest::storeWriteKeepsEveryOtherByte() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, qtReads);

    ClientFixture client;
    const QString file = client.settingsFile();
    if (!before.isNull()) {
        QVERIFY(writeBytes(file, before));
    }
    platform::SettingsStore store(client.session().deployment.settings_app_name);
    const QString key = QStringLiteral("2017-08-26 10:00:00*12345");

    store.write(QStringLiteral("Startup"), QStringLiteral("key"), key);

    // "=K" is replaced rather than "K", because one row has the name KEY, whose first letter must
    // stay. A copy is changed, so the fetched row remains as it was.
    QCOMPARE(bytesOf(file), QByteArray(after).replace("=K", "=" + key.toUtf8()));
    QCOMPARE(store.read(QStringLiteral("Startup"), QStringLiteral("key")), key);
    // The written file must parse, since otherwise the next write to it would be refused.
    QVERIFY(store.parses());
    if (qtReads) {
        QCOMPARE(valueInFile(file), QVariant(key));
    }
}

void InstallKeyTest::storeWriteKeepsTheFileItWrites_data() {
    QTest::addColumn<QString>("kind");

    QTest::newRow("a symbolic link") << QStringLiteral("link");
    QTest::newRow("a file with a second name") << QStringLiteral("second name");
    QTest::newRow("a file readable by its group") << QStringLiteral("mode 0640");
}

void InstallKeyTest::storeWriteKeepsTheFileItWrites() {
    QFETCH(QString, kind);

    ClientFixture client;
    const QString file = client.settingsFile();
    const QString other = client.configFolder() + QStringLiteral("/elsewhere.ini");
    const QByteArray content("[Startup]\nkey=short\n");
    // For the link the content goes to the other file and the settings path becomes a link to it.
    // In the remaining kinds the settings path is the real file, and "second name" then gives that
    // same file another name.
    QVERIFY(writeBytes(kind == QLatin1String("link") ? other : file, content));
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(other, file));
    } else if (kind == QLatin1String("second name")) {
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()),
                 0);
    } else {
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    }
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &before), 0);
    platform::SettingsStore store(client.session().deployment.settings_app_name);

    store.write(QStringLiteral("Startup"), QStringLiteral("key"), QStringLiteral("abcdefghij"));

    const QByteArray written("[Startup]\nkey=abcdefghij\n");
    QCOMPARE(bytesOf(file), written);
    struct stat after {};
    // stat() follows links, so for the link row the mode and owner compared are those of the
    // target, both before and after.
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    if (kind == QLatin1String("link")) {
        QCOMPARE(QFileInfo(file).symLinkTarget(), other);
        QCOMPARE(bytesOf(other), written);
    } else if (kind == QLatin1String("second name")) {
        // With a second name the file must be changed in place. A new file renamed over the old
        // one would have another inode, and the second name would keep the old content. The row
        // with a mode does not check the inode, so it leaves room for a replacement.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(bytesOf(other), written);
    }
    // Nothing left beside it: the new file took the old one's place.
    QStringList expected{QFileInfo(file).fileName()};
    // The other file exists in the link and second-name rows but not in the mode row. List
    // comparison depends on order, hence the sort below.
    if (kind != QLatin1String("mode 0640")) {
        expected.append(QFileInfo(other).fileName());
    }
    expected.sort();
    QCOMPARE(entriesOf(client.configFolder()), expected);
}

void InstallKeyTest::storeRefusesToReadAnUnreadableStore_data() {
    // Same rows as for load_install_key, used here to look at the store itself.
    unreadableStore_data();
}

void InstallKeyTest::storeRefusesToReadAnUnreadableStore() {
    QFETCH(bool, directory);
    QFETCH(QByteArray, content);

    ClientFixture client;
    const QString file = client.settingsFile();
    if (directory) {
        QVERIFY(QDir().mkpath(file));
    } else {
        QVERIFY(writeBytes(file, content));
    }
    const ModeFor mode(file, directory ? 0755 : 0);
    QVERIFY(mode.valid());
    const PermissionsBind permissionsBind;
    const platform::SettingsStore store(client.session().deployment.settings_app_name);
    // Unreadable must be told apart from missing. A missing file reads as an empty text and leads
    // to a new key, while this failure is what goes with the fixed key and an untouched store.
    // parses() must fail too, rather than answer false, because false would describe a file that
    // was in fact read.
    QCOMPARE(raisedFailure([&] { store.read(QStringLiteral("Startup"), QStringLiteral("key")); }),
             std::optional<qint32>(75));
    QCOMPARE(raisedFailure([&] { store.parses(); }), std::optional<qint32>(75));
}

void InstallKeyTest::storeJudgesWhetherAFileParses_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("parses");

    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("a key as the client writes it")
        << QByteArray("[Startup]\nkey=2017-08-26 10:00:00*12345\n") << true;
    QTest::newRow("comments of both kinds, blank lines, CR LF")
        << QByteArray("; made by hand\r\n# and so\r\n \t\r\n[Startup]\r\nkey=a;b\r\n") << true;
    QTest::newRow("CR line ends") << QByteArray("[Startup]\rkey=abcdefghijk\r") << true;
    QTest::newRow("a byte-order mark before a section")
        << QByteArray("\xEF\xBB\xBF[Startup]\nkey=abcdefghijk\n") << true;
    QTest::newRow("a byte-order mark before a key")
        << QByteArray("\xEF\xBB\xBFother=1\n[Startup]\nkey=abcdefghijk\n") << true;
    QTest::newRow("blanks around a section's name and a key's")
        << QByteArray(" [ Startup ] \n  key  = x\n") << true;
    // Within one line the value is free: a closed pair of quotes may hold a control character, an
    // unknown escape and section brackets. Only what would carry the value on to the next line, or
    // is not text, spoils it.
    QTest::newRow("anything in a value")
        << QByteArray("[Startup]\nkey=\"a\\q\x01,;=[]# 关键词\"\n") << true;
    // After a semicolon neither an open quote nor a final backslash counts, both in a value and in
    // a comment line. Compare the row with a "#" comment below, where an open quote makes the file
    // fail.
    QTest::newRow("a backslash or a quote after a semicolon")
        << QByteArray("[Startup]\nkey=abc;\"note\\\n; \"comment\\\n") << true;
    // The backslash here is followed by a blank and not by the line end, so it does not join "z=1"
    // to this line.
    QTest::newRow("a backslash before the last blank")
        << QByteArray("[Startup]\nkey=abc\\ \nz=1\n") << true;
    QTest::newRow("a line without an equals sign") << QByteArray("[Startup]\nkey\n") << false;
    QTest::newRow("an entry without a name") << QByteArray("[Startup]\n = x\n") << false;
    QTest::newRow("an unclosed section") << QByteArray("[Startup\nkey=abcdefghijk\n") << false;
    QTest::newRow("text after a section header")
        << QByteArray("[Startup] ; note\nkey=abcdefghijk\n") << false;
    // The next line has no equals sign, so this file would fail even when read line by line. The
    // row after it has a proper entry there, so only the backslash can be the reason.
    QTest::newRow("a value carried on by a backslash")
        << QByteArray("[Startup]\nkey=first\\\nsecond\n") << false;
    // Qt would read the next line as part of that one.
    QTest::newRow("a value ending in a backslash")
        << QByteArray("[Startup]\nkey=first\\\nz=1\n") << false;
    // The quote opened on the first line is closed only on the second, so a reader that honours
    // quotes takes "z=" as part of the first value.
    QTest::newRow("a quote left open") << QByteArray("[Startup]\nkey=\"first\nz=\"\n") << false;
    QTest::newRow("a quote in a comment of \"#\"")
        << QByteArray("# \"first\n[Startup]\nkey=x\n") << false;
    QTest::newRow("a NUL byte") << QByteArrayLiteral("[Startup]\nkey=a\0b\n") << false;
    // The first byte announces a sequence of three, but the line ends after the second.
    QTest::newRow("not UTF-8") << QByteArray("[Startup]\nkey=\xE5\x85\n") << false;
    QTest::newRow("an overlong UTF-8 sequence") << QByteArray("[Startup]\nkey=\xC0\xAF\n") << false;
    QTest::newRow("a surrogate in UTF-8") << QByteArray("[Startup]\nkey=\xED\xA0\x80\n") << false;
    QTest::newRow("JSON") << QByteArray("{\"Startup\": {\"key\": \"x\"}}\n") << false;
}

void InstallKeyTest::storeJudgesWhetherAFileParses() {
    QFETCH(QByteArray, content);
    QFETCH(bool, parses);

    ClientFixture client;
    QVERIFY(writeBytes(client.settingsFile(), content));
    platform::SettingsStore store(client.session().deployment.settings_app_name);

    QCOMPARE(store.parses(), parses);
    // A file that parses is written; one that does not is kept as it is.
    const std::optional<qint32> failure = raisedFailure([&] {
        store.write(QStringLiteral("Startup"), QStringLiteral("key"), QStringLiteral("abcdefghij"));
    });
    if (parses) {
        QCOMPARE(failure, std::nullopt);
        QCOMPARE(store.read(QStringLiteral("Startup"), QStringLiteral("key")),
                 QStringLiteral("abcdefghij"));
    } else {
        QCOMPARE(failure, std::optional<qint32>(75));
        QCOMPARE(bytesOf(client.settingsFile()), content);
    }
}

void InstallKeyTest::storeFailsWhereItCannotWrite() {
    const QString section = QStringLiteral("Startup");
    const QString key = QStringLiteral("key");
    {
        ClientFixture client;
        // A folder stands where the file should be, so there is nothing to read and nothing that
        // may be replaced.
        QVERIFY(QDir().mkpath(client.settingsFile()));
        platform::SettingsStore store(client.session().deployment.settings_app_name);
        QCOMPARE(raisedFailure([&] { store.write(section, key, QStringLiteral("x")); }),
                 std::optional<qint32>(75));
    }
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString notAFolder = folder.filePath(QStringLiteral("afile"));
        QVERIFY(writeBytes(notAFolder, "x"));
        ClientFixture::Options options;
        options.configFolder = notAFolder + QStringLiteral("/config");
        ClientFixture client(options);
        platform::SettingsStore store(client.session().deployment.settings_app_name);
        // Nothing there to read is no failure; storing is.
        QCOMPARE(store.read(section, key), QString());
        // The same store that just read as empty now fails, because its folder would have to be
        // created inside a regular file. load_install_key meets this state in
        // unwritableFolderGivesAKeyForEachRun.
        QCOMPARE(raisedFailure([&] { store.write(section, key, QStringLiteral("x")); }),
                 std::optional<qint32>(75));
    }
    {
        // A file its owner may not write stays so, though the folder would take a new one.
        ClientFixture client;
        const QByteArray content("[Startup]\nkey=short\n");
        QVERIFY(writeBytes(client.settingsFile(), content));
        // Write permission on the folder alone would allow a new file to be renamed over this one.
        // The store must respect the file's own mode first.
        const ModeFor readOnly(client.settingsFile(), 0444);
        QVERIFY(readOnly.valid());
        const PermissionsBind permissionsBind;
        platform::SettingsStore store(client.session().deployment.settings_app_name);
        QCOMPARE(raisedFailure([&] { store.write(section, key, QStringLiteral("x")); }),
                 std::optional<qint32>(75));
        QCOMPARE(bytesOf(client.settingsFile()), content);
        // The refusal must not leave a half-made temporary file behind either.
        QCOMPARE(entriesOf(client.configFolder()),
                 QStringList{QFileInfo(client.settingsFile()).fileName()});
    }
    {
        // A file that is not INI is not rewritten: that would lose what it holds.
        ClientFixture client;
        const QByteArray json("{\"Startup\": {\"key\": \"x\"}}\n");
        QVERIFY(writeBytes(client.settingsFile(), json));
        platform::SettingsStore store(client.session().deployment.settings_app_name);
        QCOMPARE(raisedFailure([&] { store.write(section, key, QStringLiteral("x")); }),
                 std::optional<qint32>(75));
        QCOMPARE(bytesOf(client.settingsFile()), json);
    }
}

void InstallKeyTest::storeWritesAFileInAFolderItMayNotWrite() {
    // No new file can stand beside it, so the file itself takes the new content.
    ClientFixture client;
    const QByteArray content("[Startup]\nkey=short\n");
    QVERIFY(writeBytes(client.settingsFile(), content));
    platform::SettingsStore store(client.session().deployment.settings_app_name);
    {
        // The file stays writable while the folder is not, the reverse of the read-only file in
        // the case above. A file that parses can still be written in place here; one that does not
        // parse cannot be moved aside, as the case with the fixed key shows.
        const ModeFor readOnly(client.configFolder(), 0555);
        QVERIFY(readOnly.valid());
        const PermissionsBind permissionsBind;

        QCOMPARE(raisedFailure([&] {
                     store.write(QStringLiteral("Startup"), QStringLiteral("key"),
                                 QStringLiteral("abcdefghij"));
                 }),
                 std::nullopt);
    }
    QCOMPARE(bytesOf(client.settingsFile()), QByteArray("[Startup]\nkey=abcdefghij\n"));
    QCOMPARE(entriesOf(client.configFolder()),
             QStringList{QFileInfo(client.settingsFile()).fileName()});
    // The client keeps that key from run to run.
    load_install_key(client.session().deployment, client.link());
    // The key has exactly ten letters, the least that counts, so it is used as stored and not
    // replaced.
    QCOMPARE(client.link().install_key(), QStringLiteral("abcdefghij"));
}

void InstallKeyTest::aLargeStoreIsReadInLittleMemory_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("added");  // after the key is stored, "K" for the key

    // At 8 MiB a file of bare line ends has over eight million lines, so even a small record for a
    // line would use many times the file's size.
    constexpr qsizetype size = 8 * 1024 * 1024;
    QTest::newRow("only CRs") << QByteArray(size, '\r') << QByteArray("[Startup]\rkey=K\r");
    QTest::newRow("only LFs") << QByteArray(size, '\n') << QByteArray("[Startup]\nkey=K\n");
    QByteArray entries("[Startup]\n");
    // A round adds four bytes after the ten of the header, so the loop ends with 2,097,150 entries
    // and the text just over the limit.
    while (entries.size() < size) {
        entries.append("a=1\n");
    }
    QTest::newRow("short entries") << entries << QByteArray("key=K\n");
    // The long line has no line end, so the expected addition begins with one.
    QTest::newRow("one long line")
        << QByteArray("[Other]\nx=") + QByteArray(size, 'x') << QByteArray("\n[Startup]\nkey=K\n");
}

void InstallKeyTest::aLargeStoreIsReadInLittleMemory() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, added);

    ClientFixture client;
    QVERIFY(writeBytes(client.settingsFile(), content));
    // The reset comes after the rows and the file have been made, so that their memory is part of
    // the starting value and does not count as growth.
    QVERIFY(resetPeakMemory());
    const long before = peakMemoryKiB();

    load_install_key(client.session().deployment, client.link());

    // A new key (the run may take more than a second on a slow machine), stored.
    const QString key = client.link().install_key();
    // Looser than isNewKey on purpose: at least four characters, then "*" and five digits, with no
    // comparison against the clock.
    QVERIFY2(key.contains(QRegularExpression(QStringLiteral("^.{4,}\\*[0-9]{5}$"))),
             qPrintable(key));
    QCOMPARE(bytesOf(client.settingsFile()), content + added.replace("=K", "=" + key.toUtf8()));
    // A few copies of the file, never a record per line: a file of short lines would take
    // gigabytes, and a start-up that waits for them.
    const long grown = peakMemoryKiB() - before;
    // For 8 MiB the bound is 16 x 8192 = 131072 KiB, or 128 MiB. The peak is read after the
    // comparison above, so the test's own copies of the file count as well; they take a small part
    // of the room allowed.
    QVERIFY2(grown < 16 * content.size() / 1024, qPrintable(QString::number(grown)));
}

void InstallKeyTest::aFileTooLargeForTheStoreIsKeptBesideUnread() {
    // A sparse file of 64 MiB: gigabytes would cost no more disk, but reading them would
    // take that much memory and the seconds to fill it.
    ClientFixture client;
    const QString file = client.settingsFile();
    QVERIFY(writeBytes(file, "[Startup]\nkey=2017-08-26 10:00:00*12345\n"));
    // Growing the file adds zero bytes after the first two lines. The key at the front would be
    // usable if the store looked at it, so a new key afterwards proves that the size alone
    // decided.
    QVERIFY(QFile(file).resize(64 * 1024 * 1024));
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &before), 0);
    QVERIFY(resetPeakMemory());
    const long memoryBefore = peakMemoryKiB();

    load_install_key(client.session().deployment, client.link());

    const long grown = peakMemoryKiB() - memoryBefore;
    // The limit is 16 MiB, a quarter of the file's size, so holding the whole file even once would
    // break it. The peak is read directly after the call, before the checks use memory of their
    // own.
    QVERIFY2(grown < 16 * 1024, qPrintable(QString::number(grown)));
    // Not read, so holding no key: kept beside, whole, and a new key stored in its place.
    const QString key = client.link().install_key();
    QVERIFY2(key.contains(QRegularExpression(QStringLiteral("^.{4,}\\*[0-9]{5}$"))),
             qPrintable(key));
    QCOMPARE(bytesOf(file), QByteArray("[Startup]\nkey=") + key.toUtf8() + "\n");
    QStringList entries = entriesOf(client.configFolder());
    entries.removeOne(QFileInfo(file).fileName());
    QCOMPARE(entries.size(), 1);
    QVERIFY2(kKeptName.match(entries.first()).hasMatch(), qPrintable(entries.first()));
    struct stat kept {};
    QCOMPARE(::stat(QFile::encodeName(client.configFolder() + QLatin1Char('/') + entries.first())
                        .constData(),
                    &kept),
             0);
    // The same inode and size mean that the file was renamed and not copied. A copy would have
    // read all 64 MiB and could have filled the holes on disk.
    QCOMPARE(kept.st_ino, before.st_ino);
    QCOMPARE(kept.st_size, before.st_size);
}

void InstallKeyTest::qtReadsTheKeyAfterALineItCarriesOn_data() {
    QTest::addColumn<QByteArray>("content");

    // Qt joins the next line to one whose value ends in a backslash or leaves a quote open:
    // a key stored on that next line would be lost to it.
    QTest::newRow("a backslash before the key")
        << QByteArray("[Startup]\nother=C:\\dir\\\nkey=short\n");
    // No key is present here, so the new line would go right after the backslash, where Qt would
    // take it for more of the value of "other".
    QTest::newRow("a backslash before the added key") << QByteArray("[Startup]\nother=C:\\dir\\\n");
    QTest::newRow("a backslash before the added section") << QByteArray("[Other]\nx=abc\\\n");
    QTest::newRow("a quote left open before the key")
        << QByteArray("[Startup]\nother=\"abc\nkey=short\n");
    // The comment holds three quotes. The first two close around "old"; the third stays open and
    // would draw the next line into the comment.
    QTest::newRow("a quote in a comment of \"#\"")
        << QByteArray("# the \"old\" key and the \"new\nkey=short\n");
    QTest::newRow("a quote in a section's name")
        << QByteArray("[Sec\"tion]\n[Startup]\nkey=short\n");
    // For Qt the quote opened at x closes at y, so [Other] is part of x's value and "key=short"
    // still belongs to [Startup]. Read line by line, the same key stands under [Other]. The two
    // readers thus disagree about where a key for [Startup] would go.
    QTest::newRow("a quoted value over the next section")
        << QByteArray("[Startup]\nx=\"abc\n[Other]\ny=\"\nkey=short\n");
}

void InstallKeyTest::qtReadsTheKeyAfterALineItCarriesOn() {
    QFETCH(QByteArray, content);

    ClientFixture client;
    QVERIFY(writeBytes(client.settingsFile(), content));
    platform::SettingsStore store(client.session().deployment.settings_app_name);
    const QString key = QStringLiteral("2017-08-26 10:00:00*12345");

    // Either it is stored where Qt reads it too, or nothing is written.
    const std::optional<qint32> failure =
        raisedFailure([&] { store.write(QStringLiteral("Startup"), QStringLiteral("key"), key); });

    // Both outcomes are accepted, so the store may learn to handle such files later without a
    // change here. What is ruled out is a write that seems to succeed while Qt finds another value
    // or none.
    if (failure) {
        QCOMPARE(failure, std::optional<qint32>(75));
        QCOMPARE(bytesOf(client.settingsFile()), content);
    } else {
        QCOMPARE(valueInFile(client.settingsFile()), QVariant(key));
    }
}

void InstallKeyTest::registrationPostsTheKey_data() {
    QTest::addColumn<QString>("key");

    QTest::newRow("a new key") << QStringLiteral("2017-08-26 10:00:00*12345");
    QTest::newRow("the key of an unreadable store") << QStringLiteral("123456789");
    QTest::newRow("a stored key with slashes") << QStringLiteral("2017/08/26 10:00:00*12345");
    // The blank, "+", "=", "&" and "%" have meanings of their own in a form body. Sent as they
    // are, the "&" alone would end the id after "a+b=c".
    QTest::newRow("Chinese and form punctuation") << QStringLiteral("关键词 a+b=c&d%e*12345");
}

void InstallKeyTest::registrationPostsTheKey() {
    QFETCH(QString, key);

    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture client;
    client.link().setBaseUrl(stub.baseUrl());
    // The key is set directly on the link, so no settings file takes part and the case depends on
    // the sending alone.
    client.link().setInstallKey(key);

    register_install_key(client.session());

    // Waits and polls, because the request need not have shown up in the stub's list when
    // register_install_key returns. The first request is read only after this has passed.
    QTRY_COMPARE(stub.requests().size(), 1);
    const StubRequest request = stub.requests().first();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.path, QStringLiteral("/m/gjc3/ip.asp"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // The raw body is checked as well as the decoded text below. The decoded text alone would also
    // match if the key were escaped in a different but equally valid way.
    QCOMPARE(request.body, QByteArray("id=") + escapeLikeClient(key));
    QVERIFY(request.hasDecoded);
    QCOMPARE(request.decoded, key);
    QVERIFY(client.boxes().shown().isEmpty());
}

void InstallKeyTest::registrationIgnoresTheReply_data() {
    // The list is handed to the stub as its arguments. An empty list means that no stub is
    // started, which the test tells by isEmpty().
    QTest::addColumn<QStringList>("fault");  // empty: no service at all

    QTest::newRow("status 500") << QStringList{QStringLiteral("--fault"),
                                               QStringLiteral("ip.asp=status:500")};
    QTest::newRow("empty reply") << QStringList{QStringLiteral("--fault"),
                                                QStringLiteral("ip.asp=empty")};
    QTest::newRow("connection closed")
        << QStringList{QStringLiteral("--fault"), QStringLiteral("ip.asp=close")};
    QTest::newRow("no answer until the time-out")
        << QStringList{QStringLiteral("--fault"), QStringLiteral("ip.asp=hang")};
    QTest::newRow("nobody listening") << QStringList();
}

void InstallKeyTest::registrationIgnoresTheReply() {
    QFETCH(QStringList, fault);

    // Optional because the last row needs no service: the link then gets a local address at which
    // no answer is expected.
    std::optional<StubService> stub;
    if (!fault.isEmpty()) {
        stub.emplace(fault);
        QVERIFY2(stub->isRunning(), qPrintable(stub->errorText()));
    }
    ClientFixture client;
    client.link().setBaseUrl(stub ? stub->baseUrl() : QStringLiteral("http://127.0.0.1:9/m/gjc3/"));
    client.link().setInstallKey(QStringLiteral("2017-08-26 10:00:00*12345"));

    // Registration is a side matter for the client: a bad reply, a closed connection or no service
    // at all must not raise a failure, show a message or end the client.
    QCOMPARE(raisedFailure([&client] { register_install_key(client.session()); }), std::nullopt);

    QVERIFY(client.boxes().shown().isEmpty());
    QVERIFY(!client.ended());
    if (stub) {
        // With a stub, the key must still have been sent once, whatever the reply. This rules out
        // passing the case by not trying at all.
        QTRY_COMPARE(registeredKeys(*stub), QStringList{client.link().install_key()});
    }
}

void InstallKeyTest::everyStartRegistersTheStoredKey() {
    StubContent content;
    QVERIFY(content.put(QStringLiteral("list.txt"), QStringLiteral("[ok]")));
    StubService stub({}, content.path());
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ClientFixture::Options options;
    options.serverA = stub.baseUrl();
    options.configFolder = folder.path();

    QStringList keys;
    for (int runNumber = 1; runNumber <= 2; ++runNumber) {
        // The fixture is made anew for each run while folder and stub remain, so the second run
        // has only the file to take its key from.
        ClientFixture client(options);
        QVERIFY(client.runStartUp());
        QCOMPARE(valueInFile(client.settingsFile()), QVariant(client.link().install_key()));
        keys.append(client.link().install_key());
    }

    // The order matters: the key is registered after list.txt has been asked for and before
    // tijiao.asp. Two runs must give the sequence twice, with no registration left out because the
    // key was already known.
    const QStringList oneRun{QStringLiteral("list.txt"), QStringLiteral("ip.asp"),
                             QStringLiteral("tijiao.asp")};
    QTRY_COMPARE(stub.clientResourcesAsked(), oneRun + oneRun);
    QCOMPARE(keys.at(1), keys.at(0));
    // The stub's list is compared with the keys the two runs held, so a key sent before it was
    // loaded, or an older one, would show.
    QCOMPARE(registeredKeys(stub), keys);
}

void InstallKeyTest::registrationGoesToServerBWhenTheLinkFails() {
    StubService serverB({QStringLiteral("--fault"), QStringLiteral("list.txt=status:404")});
    QVERIFY2(serverB.isRunning(), qPrintable(serverB.errorText()));
    ClientFixture::Options options;
    // Server A is an address where nobody answers and server B refuses list.txt with 404, so
    // neither can confirm the link. The start-up must still run to its end.
    options.serverA = QStringLiteral("http://127.0.0.1:9/m/gjc3/");
    options.serverB = serverB.baseUrl();
    ClientFixture client(options);

    QVERIFY(client.runStartUp());

    // Server B is asked for list.txt twice before the registration. Although both requests fail,
    // the key and the later request go to B as the server in use by then.
    QTRY_COMPARE(serverB.clientResourcesAsked(),
                 (QStringList{QStringLiteral("list.txt"), QStringLiteral("list.txt"),
                              QStringLiteral("ip.asp"), QStringLiteral("tijiao.asp")}));
    QCOMPARE(windows::caption(client.window().Lnews()), QStringLiteral("联网失败"));
    // A failed link changes neither the key nor its storing: what B received, what the link holds
    // and what the file contains are the same text.
    QCOMPARE(registeredKeys(serverB), QStringList{client.link().install_key()});
    QCOMPARE(valueInFile(client.settingsFile()), QVariant(client.link().install_key()));
}

// Supplies main() with the application object that the client's windows need. The .moc file
// included after it is required because a class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_MAIN(InstallKeyTest)
#include "installkey_test.moc"
