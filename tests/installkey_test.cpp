#include "client/globals.h"
#include "client/startsequence.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/settingsstore.h"
#include "support/clientfixture.h"
#include "support/stubcontent.h"
#include "support/stubservice.h"
#include "support/stubtext.h"
#include "windows/controlmodel.h"
#include "windows/fmain.h"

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

// The install key: read from the settings file in the user's configuration folder, or
// made from the date and time and five random digits and stored there; what happens when
// the store cannot be read or written; and its registration with the service.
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
    void aStoreMalformedElsewhereKeepsItsKeyAndItsBytes_data();
    void aStoreMalformedElsewhereKeepsItsKeyAndItsBytes();
    void storeKeepsWhatIsWritten_data();
    void storeKeepsWhatIsWritten();
    void storeRefusesToReadAnUnreadableStore_data();
    void storeRefusesToReadAnUnreadableStore();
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

KeyRun loadKey() {
    KeyRun run;
    run.before = platform::localDateTimeText();
    load_install_key();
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

std::optional<qint32> failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const Failure& failure) {
        return failure.number();
    }
    return std::nullopt;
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

    const KeyRun run = loadKey();

    QVERIFY2(isNewKey(run), describe(run).constData());
    QCOMPARE(client.settingsFile(), client.configFolder() + QStringLiteral("/") +
                                        client.deployment().settings_app_name +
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

    const KeyRun run = loadKey();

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

    const KeyRun run = loadKey();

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
        const KeyRun run = loadKey();
        QVERIFY2(isNewKey(run), describe(run).constData());
        first = run.key;
        bytesAfterFirst = bytesOf(client.settingsFile());
    }
    {
        ClientFixture client(options);
        QCOMPARE(软件初始化::install_key, QString());
        load_install_key();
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
        load_install_key();
        QCOMPARE(软件初始化::install_key, oldKey);
        QSettings settings(client.settingsFile(), QSettings::IniFormat);
        settings.remove(kKeyPath);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    {
        ClientFixture client(options);
        const KeyRun run = loadKey();
        QVERIFY2(isNewKey(run), describe(run).constData());
        QCOMPARE(valueInFile(client.settingsFile()), QVariant(run.key));
    }
}

void InstallKeyTest::unreadableStore_data() {
    QTest::addColumn<bool>("directory");  // the settings file is a folder
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("the settings file is a folder") << true << QByteArray();
    QTest::newRow("an unclosed section") << false << QByteArray("[Startup\nkey=abcdefghijk\n");
    QTest::newRow("control characters") << false << QByteArray("[Startup]\n\x01\x02 garbage\n");
    // Files that are not INI at all: no section of them names [Startup], so only reading
    // the whole file shows that they cannot be the store.
    QTest::newRow("JSON") << false
                          << QByteArray(
                                 "{\"Startup\": {\"key\": \"2017-08-26 10:00:00*12345\"}}\n");
    QTest::newRow("plain text") << false << QByteArray("hello world\nthis is not ini\n");
    QByteArray binary;
    for (int i = 0; i < 1024; ++i) {
        binary.append(char(i % 256));
    }
    QTest::newRow("binary") << false << binary;
    QTest::newRow("no key, and malformed outside [Startup]")
        << false << QByteArray("[Startup]\nother=1\n[Other]\n\x01\x02 garbage\n");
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

    load_install_key();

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
        const KeyRun run = loadKey();
        QVERIFY2(isNewKey(run), describe(run).constData());
        QVERIFY(!QFileInfo::exists(client.settingsFile()));
        QVERIFY(client.boxes().shown().isEmpty());
    }
    QCOMPARE(bytesOf(notAFolder), QByteArray("a file, not a folder\n"));
    QCOMPARE(entriesOf(folder.path()), QStringList{QStringLiteral("afile")});
}

void InstallKeyTest::aStoreMalformedElsewhereKeepsItsKeyAndItsBytes_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("key");  // empty: a new key for this run, stored nowhere

    QTest::newRow("a key")
        << QByteArray("[Startup]\nkey=2017-08-26 10:00:00*12345\n[Other]\n\x01\x02 garbage\n")
        << QStringLiteral("2017-08-26 10:00:00*12345");
    QTest::newRow("a value too short to be a key")
        << QByteArray("[Startup]\nkey=short\n[Other]\n\x01\x02 garbage\n") << QString();
}

void InstallKeyTest::aStoreMalformedElsewhereKeepsItsKeyAndItsBytes() {
    QFETCH(QByteArray, content);
    QFETCH(QString, key);

    ClientFixture client;
    QVERIFY(writeBytes(client.settingsFile(), content));

    const KeyRun run = loadKey();

    if (key.isEmpty()) {
        QVERIFY2(isNewKey(run), describe(run).constData());
    } else {
        QCOMPARE(run.key, key);
    }
    // Rewriting the file would drop the lines it cannot parse.
    QCOMPARE(bytesOf(client.settingsFile()), content);
    QVERIFY(client.boxes().shown().isEmpty());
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
}

void InstallKeyTest::storeKeepsWhatIsWritten() {
    QFETCH(QString, value);

    ClientFixture client;
    const QString name = client.deployment().settings_app_name;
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
    const platform::SettingsStore store(client.deployment().settings_app_name);
    QCOMPARE(failureOf([&] { store.read(QStringLiteral("Startup"), QStringLiteral("key")); }),
             std::optional<qint32>(75));
}

void InstallKeyTest::storeFailsWhereItCannotWrite() {
    const QString section = QStringLiteral("Startup");
    const QString key = QStringLiteral("key");
    {
        ClientFixture client;
        QVERIFY(QDir().mkpath(client.settingsFile()));
        platform::SettingsStore store(client.deployment().settings_app_name);
        QCOMPARE(failureOf([&] { store.write(section, key, QStringLiteral("x")); }),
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
        platform::SettingsStore store(client.deployment().settings_app_name);
        // Nothing there to read is no failure; storing is.
        QCOMPARE(store.read(section, key), QString());
        QCOMPARE(failureOf([&] { store.write(section, key, QStringLiteral("x")); }),
                 std::optional<qint32>(75));
    }
    {
        // A file that is not INI is not rewritten: that would lose what it holds.
        ClientFixture client;
        const QByteArray json("{\"Startup\": {\"key\": \"x\"}}\n");
        QVERIFY(writeBytes(client.settingsFile(), json));
        platform::SettingsStore store(client.deployment().settings_app_name);
        QCOMPARE(failureOf([&] { store.write(section, key, QStringLiteral("x")); }),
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

    register_install_key();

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

    QCOMPARE(failureOf([] { register_install_key(); }), std::nullopt);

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
