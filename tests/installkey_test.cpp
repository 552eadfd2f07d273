#include "client/installkey.h"
#include "client/startsequence.h"
#include "client/startup.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/settingsstore.h"
#include "support/clientfixture.h"
#include "support/failures.h"
#include "support/stubcontent.h"
#include "support/stubservice.h"
#include "support/stubtext.h"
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
    void firstRunStoresANewKey();
    void storedValue_data();
    void storedValue();
    void aKeyElsewhereInTheStoreDoesNotCount();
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
    void storeRefusesToReadAnUnreadableStore_data();
    void storeRefusesToReadAnUnreadableStore();
    void storeJudgesAFileAsQtsReaderDoes_data();
    void storeJudgesAFileAsQtsReaderDoes();
    void storeFailsWhereItCannotWrite();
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

const QString kKeyPath = QStringLiteral("Startup/key");

// One run of load_install_key with the date-time texts read just before and after it.
struct KeyRun {
    QString before;
    QString key;
    QString after;
};

KeyRun loadKey(ClientFixture& client) {
    KeyRun run;
    run.before = platform::localDateTimeText();
    load_install_key(client.session().deployment);
    run.key = 软件初始化::install_key;
    run.after = platform::localDateTimeText();
    return run;
}

// Whether the key is a new one made during the run: the date-time text of that moment
// with "/" made "-", then "*" and five digits. The seconds may have moved on meanwhile.
bool isNewKey(const KeyRun& run) {
    auto form = [](QString text) {
        return QRegularExpression::escape(text.replace(QLatin1Char('/'), QLatin1Char('-')));
    };
    const QRegularExpression pattern(
        QStringLiteral("^(?:%1|%2)\\*[0-9]{5}$").arg(form(run.before), form(run.after)));
    return pattern.match(run.key).hasMatch() && !run.key.contains(QLatin1Char('/'));
}

QByteArray describe(const KeyRun& run) {
    return QStringLiteral("key \"%1\", made between \"%2\" and \"%3\"")
        .arg(run.key, run.before, run.after)
        .toUtf8();
}

// The value in the settings file, read with Qt's own INI reader.
QVariant valueInFile(const QString& file) {
    const QSettings settings(file, QSettings::IniFormat);
    return settings.value(kKeyPath);
}

bool store(const QString& file, const QString& path, const QString& value) {
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(path, value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// While it lives, file permissions bind this thread as they bind any user, also as root:
// the two capabilities that override them are off in its effective set (any other user
// lacks them anyway).
class PermissionsBind {
public:
    PermissionsBind() {
        if (geteuid() != 0 || syscall(SYS_capget, &m_header, m_saved) != 0) {
            return;
        }
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~PermissionsBind() {
        if (m_lowered) {
            syscall(SYS_capset, &m_header, m_saved);
        }
    }
    PermissionsBind(const PermissionsBind&) = delete;
    PermissionsBind& operator=(const PermissionsBind&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};

// Sets a file or folder's permission bits, and puts the old ones back when it ends.
class ModeFor {
public:
    ModeFor(const QString& path, mode_t mode) : m_path(QFile::encodeName(path)) {
        struct stat info {};
        m_valid = ::stat(m_path.constData(), &info) == 0 && ::chmod(m_path.constData(), mode) == 0;
        m_old = info.st_mode & 07777;
    }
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
    const QStringList entriesBefore = entriesOf(client.configFolder());

    load_install_key(client.session().deployment);

    QCOMPARE(软件初始化::install_key, key);
    QCOMPARE(bytesOf(client.settingsFile()), content);
    QCOMPARE(entriesOf(client.configFolder()), entriesBefore);
}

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

void InstallKeyTest::firstRunStoresANewKey() {
    ClientFixture client;
    QVERIFY(!QFileInfo::exists(client.settingsFile()));

    const KeyRun run = loadKey(client);

    QVERIFY2(isNewKey(run), describe(run).constData());
    QCOMPARE(client.settingsFile(), client.configFolder() + QStringLiteral("/") +
                                        client.session().deployment.settings_app_name +
                                        QStringLiteral(".ini"));
    QCOMPARE(valueInFile(client.settingsFile()), QVariant(run.key));
    const QByteArray text = bytesOf(client.settingsFile());
    QVERIFY2(text.startsWith("[Startup]\n"), text.constData());
    QVERIFY2(text.contains("\nkey="), text.constData());
    QVERIFY(client.boxes().shown().isEmpty());
}

void InstallKeyTest::storedValue_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("kept");

    QTest::newRow("empty value") << QString() << false;
    QTest::newRow("9 digits") << QStringLiteral("123456789") << false;
    QTest::newRow("9 Chinese characters") << QStringLiteral("一二三四五六七八九") << false;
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

    if (kept) {
        QCOMPARE(run.key, stored);
        QCOMPARE(bytesOf(client.settingsFile()), bytesBefore);
    } else {
        QVERIFY2(isNewKey(run), describe(run).constData());
        QCOMPARE(valueInFile(client.settingsFile()), QVariant(run.key));
    }
}

void InstallKeyTest::aKeyElsewhereInTheStoreDoesNotCount() {
    ClientFixture client;
    const QString file = client.settingsFile();
    QVERIFY(store(file, QStringLiteral("Other/key"), QStringLiteral("other-section-key")));
    QVERIFY(store(file, QStringLiteral("Startup/Key"), QStringLiteral("capital-letter-key")));
    QVERIFY(store(file, QStringLiteral("Startup/keys"), QStringLiteral("longer-name-key")));

    const KeyRun run = loadKey(client);

    QVERIFY2(isNewKey(run), describe(run).constData());
    const QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.value(kKeyPath), QVariant(run.key));
    QCOMPARE(settings.value(QStringLiteral("Other/key")), QVariant("other-section-key"));
    QCOMPARE(settings.value(QStringLiteral("Startup/Key")), QVariant("capital-letter-key"));
    QCOMPARE(settings.value(QStringLiteral("Startup/keys")), QVariant("longer-name-key"));
}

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
        QCOMPARE(软件初始化::install_key, QString());
        load_install_key(client.session().deployment);
        QCOMPARE(软件初始化::install_key, first);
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
        load_install_key(client.session().deployment);
        QCOMPARE(软件初始化::install_key, oldKey);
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
        const ModeFor mode(file, directory ? 0755 : 0);
        QVERIFY(mode.valid());
        const PermissionsBind permissionsBind;

        load_install_key(client.session().deployment);
    }

    QCOMPARE(软件初始化::install_key, QStringLiteral("123456789"));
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
    options.configFolder = notAFolder + QStringLiteral("/config");

    for (int runNumber = 1; runNumber <= 2; ++runNumber) {
        ClientFixture client(options);
        const KeyRun run = loadKey(client);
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
}

void InstallKeyTest::aFileThatDoesNotParseIsKeptBeside() {
    QFETCH(QByteArray, content);

    ClientFixture client;
    const QString file = client.settingsFile();
    QVERIFY(writeBytes(file, content));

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
    const QString kept = entries.at(entries.at(0) == QFileInfo(file).fileName() ? 1 : 0);
    const QRegularExpressionMatch name = kKeptName.match(kept);
    QVERIFY2(name.hasMatch(), qPrintable(kept));
    QVERIFY2(name.captured(1) >= before.toString(QStringLiteral("yyyyMMdd-HHmmss")) &&
                 name.captured(1) <= after.toString(QStringLiteral("yyyyMMdd-HHmmss")),
             qPrintable(kept));
    QVERIFY2(name.captured(2).isEmpty(), qPrintable(kept));
    QCOMPARE(bytesOf(client.configFolder() + QLatin1Char('/') + kept), content);
    QVERIFY(client.boxes().shown().isEmpty());

    // The store is mended: the next run uses that key and keeps nothing more.
    load_install_key(client.session().deployment);
    QCOMPARE(软件初始化::install_key, run.key);
    QCOMPARE(entriesOf(client.configFolder()), entries);
}

void InstallKeyTest::keptFilesNeverReplaceWhatIsThere() {
    ClientFixture client;
    const QString folder = client.configFolder() + QLatin1Char('/');
    const QString file = client.settingsFile();
    // The names of this second and the next ones are taken already: by files kept before,
    // a folder, and a symbolic link to nowhere, which a rename must not follow.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int second = 0; second < 5; ++second) {
        taken.append(keptNameFor(now.addSecs(second)));
    }
    taken.append(taken.first() + QStringLiteral("-2"));
    for (const QString& name : taken) {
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
            QCOMPARE(QFileInfo(folder + name).symLinkTarget(), folder + QStringLiteral("nowhere"));
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("nowhere")));
        } else if (name == taken.at(2)) {
            QCOMPARE(entriesOf(folder + name), QStringList());
        } else {
            QCOMPARE(bytesOf(folder + name), name.toUtf8());
        }
    }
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
        const ModeFor readOnly(client.configFolder(), 0555);
        QVERIFY(readOnly.valid());
        const PermissionsBind permissionsBind;

        for (int runNumber = 1; runNumber <= 2; ++runNumber) {
            load_install_key(client.session().deployment);
            QCOMPARE(软件初始化::install_key, QStringLiteral("123456789"));
        }
    }
    QCOMPARE(entriesOf(client.configFolder()), entriesBefore);
    QCOMPARE(bytesOf(file), content);
    QVERIFY(client.boxes().shown().isEmpty());
}

void InstallKeyTest::aStoreMalformedElsewhereKeepsItsKeyAndItsBytes_data() {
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
}

void InstallKeyTest::aStoreMalformedElsewhereKeepsItsKeyAndItsBytes() {
    QFETCH(QByteArray, content);
    QFETCH(QString, key);

    ClientFixture client;
    checkKeyReadFromUnchangedStore(client, content, key);
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(client.boxes().shown().isEmpty());
}

void InstallKeyTest::aHandEditedKeyIsUsedAsTyped_data() {
    QTest::addColumn<QByteArray>("line");  // after "[Startup]\n"
    QTest::addColumn<QString>("key");

    QTest::newRow("a comma") << QByteArray("key=abc,defghijk\n") << QStringLiteral("abc,defghijk");
    QTest::newRow("a semicolon") << QByteArray("key=abcdefghij;note\n")
                                 << QStringLiteral("abcdefghij;note");
    QTest::newRow("blanks around")
        << QByteArray("key=  spaced key  \n") << QStringLiteral("  spaced key  ");
    QTest::newRow("a tab inside") << QByteArray("key=abcde\tfghij\n")
                                  << QStringLiteral("abcde\tfghij");
    QTest::newRow("blanks around the equals sign")
        << QByteArray("key = abcdefghij\n") << QStringLiteral(" abcdefghij");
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
    QTest::newRow("the last of two lines")
        << QByteArray("key=first,key-1\nkey=second,key-2\n") << QStringLiteral("second,key-2");
    QTest::newRow("[Startup] with blanks, after another section's key")
        << QByteArray("[Other]\nkey=not this one\n [ Startup ] \nkey=abc;defghijk\n")
        << QStringLiteral("abc;defghijk");
    // The form the client writes reads as what was written, also when typed by hand.
    QTest::newRow("in the written form")
        << QByteArray("key=\"a,\\\"quoted\\\" key\"\n") << QStringLiteral("a,\"quoted\" key");
}

void InstallKeyTest::aHandEditedKeyIsUsedAsTyped() {
    QFETCH(QByteArray, line);
    QFETCH(QString, key);

    ClientFixture client;
    const QByteArray content = line.startsWith("[") ? line : QByteArray("[Startup]\n") + line;
    checkKeyReadFromUnchangedStore(client, content, key);
}

void InstallKeyTest::storeKeepsWhatIsWritten_data() {
    QTest::addColumn<QString>("value");

    QTest::newRow("a key") << QStringLiteral("2017-08-26 10:00:00*12345");
    QTest::newRow("Chinese") << QStringLiteral("关键词登记");
    QTest::newRow("blanks around") << QStringLiteral("  两边有空格  ");
    QTest::newRow("INI punctuation") << QStringLiteral("a=b;c#d,e\"f\\g[h]");
    QTest::newRow("line breaks") << QStringLiteral("第一行\n第二行\r\n");
    QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600");
    QTest::newRow("empty") << QString();
    // The corners of Qt's INI form.
    QTest::newRow("quotes only") << QStringLiteral("\"abcdefghij\"");
    QTest::newRow("a leading at sign") << QStringLiteral("@ByteArray(abc)");
    QTest::newRow("two leading at signs") << QStringLiteral("@@abcdefghij");
    QTest::newRow("a NUL") << QStringLiteral("abc") + QChar::Null + QStringLiteral("1defghij");
    QTest::newRow("a control character before hex digits") << QStringLiteral(
        "\x01"
        "2a\x1f"
        "bc\x7f"
        "def");
    QTest::newRow("a backslash before letters") << QStringLiteral("C:\\x41\\new");
    QTest::newRow("blanks and a comma") << QStringLiteral(" a, b ");
    QTest::newRow("a line separator") << QStringLiteral("abc\u2028def\u0085ghi");
}

void InstallKeyTest::storeKeepsWhatIsWritten() {
    QFETCH(QString, value);

    ClientFixture client;
    const QString name = client.session().deployment.settings_app_name;
    platform::SettingsStore writer(name);
    QCOMPARE(writer.filePath(), client.settingsFile());
    QCOMPARE(platform::SettingsStore(name).read(QStringLiteral("Startup"), QStringLiteral("key")),
             QString());
    QVERIFY(!QFileInfo::exists(client.settingsFile()));

    writer.write(QStringLiteral("Startup"), QStringLiteral("key"), value);

    // On disk at once, for any reader.
    QCOMPARE(valueInFile(client.settingsFile()).toString(), value);
    QCOMPARE(platform::SettingsStore(name).read(QStringLiteral("Startup"), QStringLiteral("key")),
             value);
}

void InstallKeyTest::storeRefusesToReadAnUnreadableStore_data() {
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
    QCOMPARE(raisedFailure([&] { store.read(QStringLiteral("Startup"), QStringLiteral("key")); }),
             std::optional<qint32>(75));
    QCOMPARE(raisedFailure([&] { store.parses(); }), std::optional<qint32>(75));
}

void InstallKeyTest::storeJudgesAFileAsQtsReaderDoes_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("parses");

    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("a key as the client writes it")
        << QByteArray("[Startup]\nkey=2017-08-26 10:00:00*12345\n") << true;
    QTest::newRow("comments, blank lines, CR LF")
        << QByteArray("; made by hand\r\n\r\n[Startup]\r\nkey=a;b\r\n") << true;
    QTest::newRow("a quoted value over two lines")
        << QByteArray("[Startup]\nkey=\"first\nsecond\"\n") << true;
    QTest::newRow("a line carried on by a backslash")
        << QByteArray("[Startup]\nkey=first\\\nsecond\n") << true;
    QTest::newRow("a line without an equals sign") << QByteArray("[Startup]\nkey\n") << false;
    QTest::newRow("a hash comment") << QByteArray("# made by hand\n[Startup]\nkey=a\n") << false;
    QTest::newRow("an unclosed section") << QByteArray("[Startup\nkey=abcdefghijk\n") << false;
    QTest::newRow("an equals sign only in quotes") << QByteArray("[Startup]\n\"a=b\"\n") << false;
    QTest::newRow("a byte-order mark before a section")
        << QByteArray("\xEF\xBB\xBF[Startup]\nkey=abcdefghijk\n") << false;
    QTest::newRow("a byte-order mark before a key")
        << QByteArray("\xEF\xBB\xBFother=1\n[Startup]\nkey=abcdefghijk\n") << true;
    QTest::newRow("JSON") << QByteArray("{\"Startup\": {\"key\": \"x\"}}\n") << false;
}

void InstallKeyTest::storeJudgesAFileAsQtsReaderDoes() {
    QFETCH(QByteArray, content);
    QFETCH(bool, parses);

    ClientFixture client;
    QVERIFY(writeBytes(client.settingsFile(), content));
    const platform::SettingsStore store(client.session().deployment.settings_app_name);

    QCOMPARE(store.parses(), parses);
    // Qt's reader, asked for every key of a file it has not seen before, agrees.
    QSettings settings(client.settingsFile(), QSettings::IniFormat);
    settings.allKeys();
    QCOMPARE(settings.status() == QSettings::NoError, parses);
}

void InstallKeyTest::storeFailsWhereItCannotWrite() {
    const QString section = QStringLiteral("Startup");
    const QString key = QStringLiteral("key");
    {
        ClientFixture client;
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
        QCOMPARE(raisedFailure([&] { store.write(section, key, QStringLiteral("x")); }),
                 std::optional<qint32>(75));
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

void InstallKeyTest::registrationPostsTheKey_data() {
    QTest::addColumn<QString>("key");

    QTest::newRow("a new key") << QStringLiteral("2017-08-26 10:00:00*12345");
    QTest::newRow("the key of an unreadable store") << QStringLiteral("123456789");
    QTest::newRow("a stored key with slashes") << QStringLiteral("2017/08/26 10:00:00*12345");
    QTest::newRow("Chinese and form punctuation") << QStringLiteral("关键词 a+b=c&d%e*12345");
}

void InstallKeyTest::registrationPostsTheKey() {
    QFETCH(QString, key);

    StubService stub;
    QVERIFY2(stub.isRunning(), qPrintable(stub.errorText()));
    ClientFixture client;
    软件初始化::base_url = stub.baseUrl();
    软件初始化::install_key = key;

    register_install_key(client.session());

    QTRY_COMPARE(stub.requests().size(), 1);
    const StubRequest request = stub.requests().first();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.path, QStringLiteral("/m/gjc3/ip.asp"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.body, QByteArray("id=") + escapeLikeClient(key));
    QVERIFY(request.hasDecoded);
    QCOMPARE(request.decoded, key);
    QVERIFY(client.boxes().shown().isEmpty());
}

void InstallKeyTest::registrationIgnoresTheReply_data() {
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

    std::optional<StubService> stub;
    if (!fault.isEmpty()) {
        stub.emplace(fault);
        QVERIFY2(stub->isRunning(), qPrintable(stub->errorText()));
    }
    ClientFixture client;
    软件初始化::base_url = stub ? stub->baseUrl() : QStringLiteral("http://127.0.0.1:9/m/gjc3/");
    软件初始化::install_key = QStringLiteral("2017-08-26 10:00:00*12345");

    QCOMPARE(raisedFailure([&client] { register_install_key(client.session()); }), std::nullopt);

    QVERIFY(client.boxes().shown().isEmpty());
    QVERIFY(!client.ended());
    if (stub) {
        QTRY_COMPARE(registeredKeys(*stub), QStringList{软件初始化::install_key});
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
        ClientFixture client(options);
        QVERIFY(client.runStartUp());
        QCOMPARE(valueInFile(client.settingsFile()), QVariant(软件初始化::install_key));
        keys.append(软件初始化::install_key);
    }

    const QStringList oneRun{QStringLiteral("list.txt"), QStringLiteral("ip.asp"),
                             QStringLiteral("tijiao.asp")};
    QTRY_COMPARE(stub.clientResourcesAsked(), oneRun + oneRun);
    QCOMPARE(keys.at(1), keys.at(0));
    QCOMPARE(registeredKeys(stub), keys);
}

void InstallKeyTest::registrationGoesToServerBWhenTheLinkFails() {
    StubService serverB({QStringLiteral("--fault"), QStringLiteral("list.txt=status:404")});
    QVERIFY2(serverB.isRunning(), qPrintable(serverB.errorText()));
    ClientFixture::Options options;
    options.serverA = QStringLiteral("http://127.0.0.1:9/m/gjc3/");
    options.serverB = serverB.baseUrl();
    ClientFixture client(options);

    QVERIFY(client.runStartUp());

    QTRY_COMPARE(serverB.clientResourcesAsked(),
                 (QStringList{QStringLiteral("list.txt"), QStringLiteral("list.txt"),
                              QStringLiteral("ip.asp"), QStringLiteral("tijiao.asp")}));
    QCOMPARE(windows::caption(client.window().Lnews()), QStringLiteral("联网失败"));
    QCOMPARE(registeredKeys(serverB), QStringList{软件初始化::install_key});
    QCOMPARE(valueInFile(client.settingsFile()), QVariant(软件初始化::install_key));
}

QTEST_MAIN(InstallKeyTest)
#include "installkey_test.moc"
