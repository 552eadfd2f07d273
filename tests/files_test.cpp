// The file methods of mycode: read_data, wrid_data, read_data_byte and wrid_data_byte, on
// real files in a temporary folder and the real GBK codec.
//
// The tests usually run as root, whom file permissions do not bind. Where a test needs
// writing to be refused, this thread takes an ordinary user's identity for its file access
// (OrdinaryUser), or the file gets the immutable attribute, which binds root too. A failure
// part-way through a write comes from a limit on the size of files (FileSizeLimit), which
// cuts a write short as a full disk does.
//
// A write that a new file renamed over the old one would not keep as it is goes into the
// file itself: FIFOs (read here through a reader end of this process), devices (a pseudo-
// terminal, whose other end shows what reached it, and device nodes made in the folder),
// further names, other owners and groups, folders that may not be written.

#include "platform/failure.h"
#include "platform/filewrite.h"
#include "support/failures.h"
#include "support/testfiles.h"
#include "utility/mycode.h"
#include "utility/mycode_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Twelve characters that make 23 bytes in GBK: two for each of the eleven ideographs and one for
// the full stop. Character and byte counts differ, so a mix-up of the two shows in the results.
const QString kKeyword = QStringLiteral("许小鹿.陈一舟爱你一万年");
const QByteArray kKeywordGbk =
    QByteArray::fromHex("d0edd0a1c2b92eb3c2d2bbd6dbb0aec4e3d2bbcdf2c4ea");
// U+3000 in GBK. It is a space to the eye but not to the trimming in read_data and wrid_data,
// which takes only the ASCII space.
const QByteArray kIdeographicSpaceGbk = QByteArray::fromHex("a1a1");
const QString kOldLine = QStringLiteral("旧的内容");
// The old content as it lies on disk, line break included: four ideographs and CR LF, ten bytes.
const QByteArray kOldLineGbk = QByteArray::fromHex("bec9b5c4c4dac8dd") + "\r\n";
// Eleven characters, so 24 bytes once encoded and ended with CR LF: longer than the ten bytes of
// the old line and beyond the four bytes that FileSizeLimit allows in the tests.
const QString kNewLine = QStringLiteral("新的内容，比旧的长得多");

QByteArray encodedName(const QString& path) {
    return QFile::encodeName(path);
}

// Makes a FIFO at `fifo` and, when `link` is given, a symbolic link to it there; false
// when either cannot be made.
bool makeFifo(const QString& fifo, const QString& link = QString()) {
    return ::mkfifo(encodedName(fifo).constData(), 0644) == 0 &&
           (link.isEmpty() || QFile::link(fifo, link));
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    // WriteOnly truncates, so an existing file keeps its inode and permissions but loses its old
    // content. The buffered bytes are flushed when `file` is destroyed on return, before the
    // caller goes on.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// What this process's open descriptors refer to within `folder`, deleted and unnamed
// files included.
QStringList openDescriptorsIn(const QString& folder) {
    // The links in /proc/self/fd name resolved paths, so the folder has to be resolved too. The
    // slash at the end keeps a neighbour such as "folder2" from matching "folder". The folder must
    // exist, since an unresolvable path gives an empty string and the prefix would shrink to "/".
    const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    QStringList found;
    // QDir::System is needed because links whose target no longer exists, as with a deleted file,
    // are listed only with it. The descriptor that the listing itself uses points into /proc and
    // so fails the prefix test.
    for (const QString& fd :
         descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(fd));
        if (target.startsWith(prefix)) {
            found.append(target);
        }
    }
    return found;
}

// Whether this thread is refused opening the file for reading and writing.
bool writingRefused(const QString& path) {
    // Opens without O_TRUNC or O_CREAT, so asking changes nothing in the file and creates none.
    const int fd = ::open(encodedName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    // Only a refusal counts. A missing file (ENOENT), for one, gives false. EPERM is what the
    // immutable attribute causes, EACCES what the permission bits cause.
    return errno == EACCES || errno == EPERM;
}

// Whether this thread is refused making a new file in the folder.
bool creatingRefused(const QString& folder) {
    const QByteArray probe = encodedName(folder + QStringLiteral("/probe"));
    // O_EXCL makes sure that success means a new file was made, which is then removed, so the
    // folder's entries are the same afterwards.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
        return false;
    }
    return errno == EACCES || errno == EPERM;
}

// While it lives, this thread meets file permissions as an ordinary user does. A process
// running as root takes the file-system identity of "nobody" (setfsuid, which also drops
// root's power to override permissions); any other process is an ordinary user already.
// Files the test prepares as root must be made reachable for that identity.
class OrdinaryUser {
public:
    // Serves as both the user id and the group id, in the switch as well as in takeOwnership().
    static constexpr uid_t kNobody = 65534;

    // Only the file-system ids change. The real and effective ids stay root, which is why
    // geteuid() still answers 0 while the object lives and why the destructor may set the ids back
    // to 0. The ids belong to the thread, so the object must be destroyed on the thread that made
    // it.
    OrdinaryUser() : m_switched(::geteuid() == 0) {
        if (m_switched) {
            ::setfsgid(kNobody);
            ::setfsuid(kNobody);
        }
    }
    ~OrdinaryUser() {
        // Without the switch there is nothing to undo, and an ordinary user could not take id 0
        // anyway.
        if (m_switched) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    // A copy would restore root's identity when it goes, while the first object still stands for
    // the ordinary user.
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    // Gives the identity that an OrdinaryUser acts as the ownership of `path`.
    static bool takeOwnership(const QString& path) {
        // As root this has to run before an OrdinaryUser is made, because the switch takes away
        // the power to chown. For an ordinary user it names the ids that the user's own files
        // normally have already.
        const bool root = ::geteuid() == 0;
        return ::chown(encodedName(path).constData(), root ? kNobody : ::geteuid(),
                       root ? kNobody : ::getegid()) == 0;
    }

private:
    bool m_switched;
};

// While it lives, no file of the process may grow beyond `bytes`: the write that would
// pass the limit is cut short and the next one fails, as on a full disk. The signal the
// limit raises is ignored meanwhile, so that the failure reaches the writer.
class FileSizeLimit {
public:
    // The limit holds for each file the process writes, so a scope should contain the write under
    // test and nothing that must grow further. The old limit is read first, the signal ignored
    // second and the limit lowered last, so that the limit is not in force while the signal could
    // still end the process.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_previous;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undoes the constructor in reverse: the limit goes back before the handler, so no write can
    // meet the limit while SIGXFSZ has its default action, which ends the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
};

// Sets or clears the immutable attribute: while it is set nobody, root included, may write,
// replace or remove the file. False where the file system or the process's privileges do
// not allow it.
bool setImmutable(const QString& path, bool immutable) {
    // A read-only descriptor is enough for the attribute calls, and it is the only kind that still
    // opens once the file is immutable.
    const int fd = ::open(encodedName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    // Fails where the file system has no such attributes; the file is then left as it was and the
    // result is false.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // Starts from the flags just read, so the file's other attributes survive the change.
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Runs `work` at the next event pump, unless it is destroyed first.
class AtNextPump {
public:
    // Without `work` the object only records whether events were pumped, which tells how far a
    // call got: a write that ends at a failed opening leaves ran() false.
    explicit AtNextPump(std::function<void()> work = [] {}) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this, work = std::move(work)] {
            // Set before work() runs, so ran() is true inside the work as well, even if that work
            // pumps events again. The timer is single-shot, so such a nested pump does not start
            // the work a second time.
            m_ran = true;
            work();
        });
        // A zero interval does not run the work here. It becomes due at once and fires when events
        // are next processed, which in these tests is inside the method under test.
        m_timer.start(0);
    }
    bool ran() const { return m_ran; }

private:
    QTimer m_timer;
    bool m_ran = false;
};

QStringList emptyTexts(qsizetype count) {
    // The list holds `count` null strings, and a null QString compares equal to an empty one, so
    // it matches elements of either kind.
    return QStringList(count);
}

// The status of what `path` names, through symbolic links or (lstat) of the link itself.
struct stat statusOf(const QString& path, bool ofTheLink = false) {
    struct stat status {};
    const QByteArray name = encodedName(path);
    if ((ofTheLink ? ::lstat(name.constData(), &status) : ::stat(name.constData(), &status)) != 0) {
        // After a failure the mode is zero, which is no file type, so S_ISFIFO and S_ISCHR are
        // false for a path that does not exist.
        status = {};
    }
    return status;
}

// Whether the process has SIGPIPE pending or blocked: a signal that a write raised and
// left behind would show here, or end the process once unblocked.
bool sigpipeHeldBack() {
    sigset_t pending;
    sigset_t blocked;
    // sigpending() fills one set. The pthread_sigmask() call with a null new set leaves the mask
    // unchanged and only reads it into the other.
    sigemptyset(&pending);
    ::sigpending(&pending);
    ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    return sigismember(&pending, SIGPIPE) == 1 || sigismember(&blocked, SIGPIPE) == 1;
}

// The reading end of a FIFO, opened without waiting for a writer. While `collecting`, what
// arrives is taken into received() whenever events are pumped; drain() takes the rest.
class FifoReader {
public:
    // With O_NONBLOCK the reading end opens at once even though nobody writes yet. A test has to
    // make its reader before the write, or the writer finds a FIFO without a reader.
    explicit FifoReader(const QString& fifo)
        : m_fd(::open(encodedName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~FifoReader() { close(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The number of bytes the kernel holds for this FIFO. The tests size their lines from it
    // instead of assuming a value, since it can differ between systems.
    int capacity() const { return ::fcntl(m_fd, F_GETPIPE_SZ); }
    const QByteArray& received() const { return m_received; }

    // Takes what arrives while events are pumped; `onData` runs after each arrival.
    void collect(std::function<void()> onData = [] {}) {
        // The notifier fires only while events are processed. Reader and writer share one thread
        // here, so the FIFO is emptied during a write only if that write pumps events.
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated,
                         [this, onData = std::move(onData)] {
                             drain();
                             onData();
                         });
    }
    void drain() {
        char buffer[65536];
        ssize_t count = 0;
        // The loop ends on 0, when no writer has the FIFO open, and on -1, when it is empty for
        // now, without waiting in either case. After close() the descriptor is -1 and nothing is
        // read.
        while (m_fd >= 0 && (count = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            m_received.append(buffer, count);
        }
    }
    void close() {
        // The notifier goes before the descriptor is closed, because it must not watch a number
        // that the next open may hand to another file.
        m_notifier.reset();
        if (m_fd >= 0) {
            ::close(m_fd);
            // Marks the reader as closed, for isOpen() and drain(), and makes a second close(),
            // such as the destructor's, do nothing.
            m_fd = -1;
        }
    }

private:
    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_received;
};

// A pseudo-terminal in raw mode, so that bytes pass unchanged: the terminal device, a
// character device at slavePath(), and the other end, which reads what reached it.
class PseudoTerminal {
public:
    // O_NONBLOCK lets received() stop when nothing is waiting, and O_NOCTTY keeps the terminal
    // from becoming the controlling one of the test process. The device must be granted and
    // unlocked before its other end can be opened. When a step fails the object stays not open.
    PseudoTerminal() : m_master(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
            return;
        }
        // The name lies in a buffer that the next ptsname() call may overwrite, so it is copied
        // into m_slavePath for later use.
        const char* name = ::ptsname(m_master);
        if (name == nullptr) {
            return;
        }
        m_slavePath = QFile::decodeName(name);
        // Held open, so that the terminal is not hung up when the writer closes it.
        m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        // Outside raw mode a terminal usually turns "\n" into "\r\n" on output, and a line ending
        // in "\r\n" would arrive as "\r\r\n".
        if (m_slave >= 0 && ::tcgetattr(m_slave, &raw) == 0) {
            ::cfmakeraw(&raw);
            // Doubles as the answer of isOpen(): it is true only when every step before it worked,
            // so a half-made terminal counts as not open.
            m_raw = ::tcsetattr(m_slave, TCSANOW, &raw) == 0;
        }
    }
    ~PseudoTerminal() {
        if (m_slave >= 0) {
            ::close(m_slave);
        }
        if (m_master >= 0) {
            ::close(m_master);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool isOpen() const { return m_raw; }
    const QString& slavePath() const { return m_slavePath; }
    // Everything that reached the terminal so far.
    const QByteArray& received() {
        // Reads what is waiting and adds it to what earlier calls took, so the method can be
        // polled until a line that comes in pieces is complete.
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::read(m_master, buffer, sizeof buffer)) > 0) {
            m_received.append(buffer, count);
        }
        return m_received;
    }

private:
    int m_master;
    int m_slave = -1;
    bool m_raw = false;
    QString m_slavePath;
    QByteArray m_received;
};

}  // namespace

// Qt Test calls init() and cleanup() around each row of each test, so every row starts in an empty
// folder of its own. A test prepares its files with the helpers above, makes one call on mycode
// and then looks at the bytes, the folder's entries and the open descriptors. A slot named with
// "_data" supplies the rows for the test of the same name.
class FilesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsTheWholeFile_data();
    void readsTheWholeFile();
    void readsCreateAMissingFile_data();
    void readsCreateAMissingFile();
    void readsGiveEmptyResultsWhereNothingCanBeOpened_data();
    void readsGiveEmptyResultsWhereNothingCanBeOpened();
    void readsAFileThatMayOnlyBeRead();

    void arrayHasAnEmptyElementPerByteAndOneMore_data();
    void arrayHasAnEmptyElementPerByteAndOneMore();

    void writesOneLine_data();
    void writesOneLine();
    void writeKeepsTheFilesPermissions_data();
    void writeKeepsTheFilesPermissions();
    void writesThroughASymbolicLink();
    void relativePathsStartAtTheCurrentFolder();
    void writePumpsEventsWhileTheOldContentStaysWhole();
    void nestedWritesEndWithOneWholeContent_data();
    void nestedWritesEndWithOneWholeContent();
    void writeThatCannotOpenLeavesNothing_data();
    void writeThatCannotOpenLeavesNothing();
    void writeCutShortLeavesTheOldContentWhole();
    void writeIntoAFolderThatTurnsReadOnlyLeavesTheOldContentWhole();
    void writeLeavesAFileThatMayOnlyBeReadWhole();
    void writeKeepsTheFileWhatItIs_data();
    void writeKeepsTheFileWhatItIs();
    void writesIntoAFileInAFolderThatMayNotBeWritten_data();
    void writesIntoAFileInAFolderThatMayNotBeWritten();
    void writeInPlaceCutShortKeepsWhatWasWritten();
    void writeThroughALinkToAMissingFileCreatesIt();
    void writeToAFifoWithoutAReaderEndsAtOnce_data();
    void writeToAFifoWithoutAReaderEndsAtOnce();
    void aFifoWithoutAReaderIsNotOpenedForWriting();
    void writeToAFifoReachesItsReader_data();
    void writeToAFifoReachesItsReader();
    void writeToAFifoWhoseReaderLeavesEnds_data();
    void writeToAFifoWhoseReaderLeavesEnds();
    void inPlaceWriteGivesUpOnAReaderThatTakesNothing();
    void writeToATerminalReachesIt_data();
    void writeToATerminalReachesIt();
    void writeToADeviceNodeKeepsIt_data();
    void writeToADeviceNodeKeepsIt();

    void writesElementsFromTheFirstByte_data();
    void writesElementsFromTheFirstByte();
    void arrayWriteOpensBeforeItPumps();
    void arrayWriteToAFileThatMayOnlyBeReadThrows();
    void arrayWriteCutShortThrowsAndKeepsWhatWasWritten();

    void leavesNoFileOpen_data();
    void leavesNoFileOpen();

private:
    // Valid only between init() and cleanup(), while m_dir holds a folder.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // A regular file "plain.txt" and an empty folder "folder", for paths that cannot be
    // opened.
    void makeObstacles();

    std::unique_ptr<QTemporaryDir> m_dir;
};

void FilesTest::init() {
    // QTemporaryDir makes the folder accessible to its owner alone, which is why the mode is
    // widened below.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Reachable for the identity an OrdinaryUser acts as.
    QVERIFY(::chmod(encodedName(m_dir->path()).constData(), 0755) == 0);
}

void FilesTest::cleanup() {
    // Deletes the folder with all it holds. Tests that take away write permission or set the
    // immutable attribute undo that in a scope guard, which runs before this, because otherwise
    // the removal could fail.
    m_dir.reset();
}

// Gives the path tests a file where a folder is needed ("plain.txt/data.txt") and a folder where a
// file is needed ("folder").
void FilesTest::makeObstacles() {
    QVERIFY(writeFile(path(QStringLiteral("plain.txt")), "plain"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
}

void FilesTest::readsTheWholeFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty file") << QByteArray() << QString();
    // The spaces before the line break stay, because the text ends in "\n" and not in a space: "
    // abc  \r\n" loses only its first two.
    QTest::newRow("spaces go only at the very ends")
        << QByteArray("  abc  \r\n") << QStringLiteral("abc  \r\n");
    QTest::newRow("only spaces") << QByteArray("    ") << QString();
    // Trimming stops at the first character that is not a space. The tab in front keeps the space
    // behind it, and at the end only the one space after the ideographic space goes.
    QTest::newRow("tabs, line breaks and ideographic spaces stay")
        << (QByteArray("\t ") + kIdeographicSpaceGbk + "x\r\n " + kIdeographicSpaceGbk + " ")
        << QStringLiteral("\t \u3000x\r\n \u3000");
    QTest::newRow("GBK text") << (" " + kKeywordGbk + "\r\n")
                              << (kKeyword + QStringLiteral("\r\n"));
    // The length is given because a zero byte would otherwise end the literal after "a". All four
    // bytes have to come back as characters.
    QTest::newRow("zero bytes") << QByteArray("a\0b\0", 4)
                                << (QStringLiteral("a") + QChar(0) + QStringLiteral("b") +
                                    QChar(0));
    QTest::newRow("larger than any buffer")
        << (QByteArray(300000, 'x') + "  ") << QString(300000, QLatin1Char('x'));
}

void FilesTest::readsTheWholeFile() {
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    const QString file = path(QStringLiteral("data.txt"));
    QVERIFY(writeFile(file, content));

    QCOMPARE(mycode_instance().read_data(file), text);
    // Reading may create a file, so this checks that it leaves the bytes of an existing one as
    // they were.
    QCOMPARE(bytesOf(file), content);
}

// Either read makes the missing file, empty, and gives what an empty file gives.
void FilesTest::readsCreateAMissingFile_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("result");
    QTest::newRow("read_data") << QStringLiteral("read_data") << QVariant(QString());
    // For a file of zero bytes the array still has one element, in line with the rule of one per
    // byte and one more.
    QTest::newRow("read_data_byte")
        << QStringLiteral("read_data_byte") << QVariant(QStringList{QString()});
}

void FilesTest::readsCreateAMissingFile() {
    QFETCH(QString, method);
    QFETCH(QVariant, result);
    const QString file = path(QStringLiteral("missing.txt"));

    // Both arms give a QVariant, so the text of one method and the list of the other can be
    // compared through the same column.
    const QVariant read = method == QLatin1String("read_data")
                              ? QVariant(mycode_instance().read_data(file))
                              : mycode_instance().read_data_byte(file);

    QCOMPARE(read, result);
    QVERIFY(QFileInfo(file).isFile());
    QCOMPARE(QFileInfo(file).size(), 0);
}

void FilesTest::readsGiveEmptyResultsWhereNothingCanBeOpened_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("missing folder") << QStringLiteral("no-such-folder/data.txt");
    QTest::newRow("below a regular file") << QStringLiteral("plain.txt/data.txt");
    QTest::newRow("a folder") << QStringLiteral("folder");
}

void FilesTest::readsGiveEmptyResultsWhereNothingCanBeOpened() {
    QFETCH(QString, name);
    makeObstacles();
    // Taken after the obstacles exist, so the later comparison shows that no file or folder was
    // made for a path that could not be opened.
    const QStringList before = entriesOf(m_dir->path());

    QCOMPARE(mycode_instance().read_data(path(name)), QString());
    const QVariant array = mycode_instance().read_data_byte(path(name));
    // An invalid QVariant would convert to an empty list as well, so the type is checked by
    // itself. The list has no elements here, unlike the single one for an empty file.
    QCOMPARE(array.metaType(), QMetaType::fromType<QStringList>());
    QCOMPARE(array.toStringList(), QStringList());

    QCOMPARE(entriesOf(m_dir->path()), before);
    QVERIFY(entriesOf(path(QStringLiteral("folder"))).isEmpty());
    QCOMPARE(bytesOf(path(QStringLiteral("plain.txt"))), QByteArray("plain"));
}

void FilesTest::readsAFileThatMayOnlyBeRead() {
    const QString file = path(QStringLiteral("data.txt"));
    // 23 bytes of text and four spaces make 27 bytes, so read_data_byte must give 28 elements,
    // while read_data drops the spaces.
    const QByteArray content = "  " + kKeywordGbk + "  ";
    QVERIFY(writeFile(file, content));
    // Set before the OrdinaryUser is made: the file belongs to root when the test runs as root,
    // and the switched identity could not change its mode.
    QVERIFY(::chmod(encodedName(file).constData(), 0444) == 0);

    const OrdinaryUser user;
    // Asks the kernel instead of trusting the mode bits, since a process with the power to
    // override them would make the test pass without proving anything.
    if (!writingRefused(file)) {
        QSKIP("this process may write a file whose permissions forbid it");
    }
    QCOMPARE(mycode_instance().read_data(file), kKeyword);
    QCOMPARE(mycode_instance().read_data_byte(file).toStringList(), emptyTexts(content.size() + 1));
    QCOMPARE(bytesOf(file), content);
}

void FilesTest::arrayHasAnEmptyElementPerByteAndOneMore_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("ten bytes") << QByteArray("0123456789");
    QTest::newRow("GBK text") << kKeywordGbk;
    // Bytes are counted whatever their value, so five zero bytes give six elements.
    QTest::newRow("zero bytes") << QByteArray(5, '\0');
}

void FilesTest::arrayHasAnEmptyElementPerByteAndOneMore() {
    QFETCH(QByteArray, content);
    const QString file = path(QStringLiteral("data.txt"));
    QVERIFY(writeFile(file, content));

    const QVariant array = mycode_instance().read_data_byte(file);
    QCOMPARE(array.metaType(), QMetaType::fromType<QStringList>());
    // One element more than the file has bytes: ten digits give eleven, and the keyword gives 24,
    // for its 23 bytes and not for its twelve characters.
    QCOMPARE(array.toStringList(), emptyTexts(content.size() + 1));
    QCOMPARE(bytesOf(file), content);
}

void FilesTest::writesOneLine_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QString>("sj");
    QTest::addColumn<QByteArray>("written");

    // The old file has 31 bytes and the new line seven, so any remainder of the old content would
    // show behind "hello\r\n".
    QTest::newRow("spaces trimmed, a longer file replaced")
        << true << QByteArray("0123456789abcdef\r\nsecond line\r\n") << QStringLiteral("  hello ")
        << QByteArray("hello\r\n");
    // An empty text still writes its line end, so the file holds two bytes and is not empty.
    QTest::newRow("empty text") << true << kOldLineGbk << QString() << QByteArray("\r\n");
    QTest::newRow("only spaces") << true << kOldLineGbk << QStringLiteral("   ")
                                 << QByteArray("\r\n");
    QTest::newRow("missing file created")
        << false << QByteArray() << QStringLiteral("abc") << QByteArray("abc\r\n");
    QTest::newRow("GBK text") << true << QByteArray("x") << kKeyword << (kKeywordGbk + "\r\n");
    // Only the last space is trimmed, then one CR LF is added; the line break inside the text is
    // left alone.
    QTest::newRow("tabs and line breaks stay")
        << true << kOldLineGbk << QStringLiteral("\ta\r\nb\t ") << QByteArray("\ta\r\nb\t\r\n");
    QTest::newRow("ideographic spaces stay")
        << true << kOldLineGbk << QStringLiteral("\u3000x\u3000 ")
        << (kIdeographicSpaceGbk + "x" + kIdeographicSpaceGbk + "\r\n");
    // U+1F600 is two UTF-16 units, but a single "?" stands for it.
    QTest::newRow("a character the code page lacks is written as ?")
        << true << kOldLineGbk << QString::fromUcs4(U"x\U0001F600y") << QByteArray("x?y\r\n");
}

void FilesTest::writesOneLine() {
    QFETCH(bool, existing);
    QFETCH(QByteArray, old);
    QFETCH(QString, sj);
    QFETCH(QByteArray, written);
    const QString file = path(QStringLiteral("data.txt"));
    if (existing) {
        QVERIFY(writeFile(file, old));
    }

    mycode_instance().wrid_data(file, sj);

    QCOMPARE(bytesOf(file), written);
    // The folder must hold the one file alone, so a helper file left behind by the write would
    // fail here.
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("data.txt")});
}

void FilesTest::writeKeepsTheFilesPermissions_data() {
    QTest::addColumn<int>("mode");
    // Under the common umask 022 a newly made file would be 0644, so 0600 and 0664 show that the
    // mode is taken over from the old file.
    QTest::newRow("owner only") << 0600;
    QTest::newRow("readable by all") << 0644;
    QTest::newRow("writable by the group") << 0664;
}

void FilesTest::writeKeepsTheFilesPermissions() {
    QFETCH(int, mode);
    const QString file = path(QStringLiteral("data.txt"));
    QVERIFY(writeFile(file, kOldLineGbk));
    QVERIFY(::chmod(encodedName(file).constData(), static_cast<mode_t>(mode)) == 0);

    mycode_instance().wrid_data(file, QStringLiteral("abc"));

    QCOMPARE(bytesOf(file), QByteArray("abc\r\n"));
    struct stat status {};
    QVERIFY(::stat(encodedName(file).constData(), &status) == 0);
    // The mask drops the file type from st_mode and keeps the permission bits with the set-id and
    // sticky bits.
    QCOMPARE(static_cast<int>(status.st_mode & 07777), mode);
}

void FilesTest::writesThroughASymbolicLink() {
    const QString target = path(QStringLiteral("target.txt"));
    const QString link = path(QStringLiteral("link.txt"));
    QVERIFY(writeFile(target, kOldLineGbk));
    QVERIFY(QFile::link(target, link));

    mycode_instance().wrid_data(link, QStringLiteral("abc"));

    // Replacing the path that was given, instead of the file it leads to, would turn the link into
    // a regular file and leave the target with its old line.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(bytesOf(target), QByteArray("abc\r\n"));
}

void FilesTest::relativePathsStartAtTheCurrentFolder() {
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process. The guard puts it back even when a check
    // fails and returns early, before cleanup() deletes the folder.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    QVERIFY(QDir::setCurrent(m_dir->path()));

    mycode_instance().wrid_data(QStringLiteral("data.txt"), QStringLiteral("  abc "));
    QCOMPARE(bytesOf(path(QStringLiteral("data.txt"))), QByteArray("abc\r\n"));
    QCOMPARE(mycode_instance().read_data(QStringLiteral("data.txt")), QStringLiteral("abc\r\n"));

    // The array write changes only as many bytes as it has, so "abc\r\n" becomes "xbc\r\n" and
    // remains five bytes long, which gives six elements below.
    QStringList elements{QStringLiteral("x")};
    mycode_instance().wrid_data_byte(QStringLiteral("data.txt"), elements);
    QCOMPARE(bytesOf(path(QStringLiteral("data.txt"))), QByteArray("xbc\r\n"));
    QCOMPARE(mycode_instance().read_data_byte(QStringLiteral("data.txt")).toStringList(),
             emptyTexts(6));
}

void FilesTest::writePumpsEventsWhileTheOldContentStaysWhole() {
    const QString file = path(QStringLiteral("data.txt"));
    QVERIFY(writeFile(file, kOldLineGbk));
    QByteArray contentDuringThePump;
    QStringList openDuringThePump;
    // Runs inside wrid_data, at the point where it pumps events, and records what another reader
    // of the file would see at that moment.
    const AtNextPump pump([&] {
        contentDuringThePump = bytesOf(file);
        openDuringThePump = openDescriptorsIn(m_dir->path());
    });

    mycode_instance().wrid_data(file, QStringLiteral("abc"));

    QVERIFY(pump.ran());
    QCOMPARE(contentDuringThePump, kOldLineGbk);
    // The new content was on its way: a file beside the old one was open.
    QCOMPARE(openDuringThePump.size(), 1);
    QCOMPARE(bytesOf(file), QByteArray("abc\r\n"));
    QCOMPARE(openDescriptorsIn(m_dir->path()), QStringList());
}

void FilesTest::nestedWritesEndWithOneWholeContent_data() {
    QTest::addColumn<QString>("outer");
    QTest::addColumn<QString>("inner");
    QTest::addColumn<bool>("secondName");
    QTest::newRow("inner text longer") << QStringLiteral("外") << kNewLine << false;
    QTest::newRow("inner text shorter") << kNewLine << QStringLiteral("内") << false;
    // Written in place, since a new file would lose the other name.
    QTest::newRow("second name, inner text longer") << QStringLiteral("外") << kNewLine << true;
    QTest::newRow("second name, inner text shorter") << kNewLine << QStringLiteral("内") << true;
}

void FilesTest::nestedWritesEndWithOneWholeContent() {
    QFETCH(QString, outer);
    QFETCH(QString, inner);
    QFETCH(bool, secondName);
    const QString file = path(QStringLiteral("data.txt"));
    const QString other = path(QStringLiteral("other.txt"));
    QVERIFY(writeFile(file, kOldLineGbk));
    QStringList entries{QStringLiteral("data.txt")};
    if (secondName) {
        // A second hard link makes wrid_data write into the file itself, so the nested calls are
        // tested on that way of writing as well.
        QVERIFY(::link(encodedName(file).constData(), encodedName(other).constData()) == 0);
        entries.append(QStringLiteral("other.txt"));
    }
    QString afterTheInnerCall;
    // The inner call runs from start to end within the outer call's pump. The outer one finishes
    // later, so its text must be the final one, while the inner text must be whole when it is read
    // back in between. Texts of different lengths reveal a remainder of the longer one.
    const AtNextPump pump([&] {
        mycode_instance().wrid_data(file, inner);
        afterTheInnerCall = mycode_instance().read_data(file);
    });

    mycode_instance().wrid_data(file, outer);

    QVERIFY(pump.ran());
    QCOMPARE(afterTheInnerCall, inner + QStringLiteral("\r\n"));
    QCOMPARE(mycode_instance().read_data(file), outer + QStringLiteral("\r\n"));
    QCOMPARE(entriesOf(m_dir->path()), entries);
    if (secondName) {
        // Both names must still lead to the same content; with a replaced file the second name
        // would have kept the old line.
        QCOMPARE(bytesOf(other), bytesOf(file));
    }
}

// wrid_data gives up quietly; wrid_data_byte throws.
void FilesTest::writeThatCannotOpenLeavesNothing_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("failure");  // 0: none
    QTest::addColumn<QString>("description");

    // Shared by the two methods, so each is tried on the same four places while their expected
    // outcomes differ.
    const struct {
        const char* tag;
        QString name;
    } places[] = {
        {"missing folder", QStringLiteral("no-such-folder/data.txt")},
        {"below a regular file", QStringLiteral("plain.txt/data.txt")},
        {"a folder", QStringLiteral("folder")},
        {"empty path", QString()},
    };
    for (const auto& place : places) {
        QTest::addRow("wrid_data, %s", place.tag)
            << QStringLiteral("wrid_data") << place.name << 0 << QString();
    }
    // The array method has to report the failure to its caller, with the number 75 and this
    // description.
    for (const auto& place : places) {
        QTest::addRow("wrid_data_byte, %s", place.tag)
            << QStringLiteral("wrid_data_byte") << place.name << 75
            << QStringLiteral("路径/文件访问错误");
    }
}

void FilesTest::writeThatCannotOpenLeavesNothing() {
    QFETCH(QString, method);
    QFETCH(QString, name);
    QFETCH(int, failure);
    QFETCH(QString, description);
    makeObstacles();
    const QStringList before = entriesOf(m_dir->path());
    const AtNextPump pump;
    // The empty path has to reach the method as it is, since path() would put the test folder in
    // front of it.
    const QString file = name.isEmpty() ? name : path(name);
    QStringList sj{QStringLiteral("abc")};

    // Stays 0 when nothing is thrown, which is what the rows of wrid_data expect.
    int thrown = 0;
    QString thrownDescription;
    try {
        if (method == QLatin1String("wrid_data")) {
            mycode_instance().wrid_data(file, QStringLiteral("abc"));
        } else {
            mycode_instance().wrid_data_byte(file, sj);
        }
    } catch (const Failure& raised) {
        thrown = raised.number();
        thrownDescription = raised.description();
    }

    QCOMPARE(thrown, failure);
    QCOMPARE(thrownDescription, description);
    // It ended at the failed opening, before pumping.
    QVERIFY(!pump.ran());
    QCOMPARE(entriesOf(m_dir->path()), before);
    QVERIFY(entriesOf(path(QStringLiteral("folder"))).isEmpty());
    QCOMPARE(bytesOf(path(QStringLiteral("plain.txt"))), QByteArray("plain"));
}

void FilesTest::writeCutShortLeavesTheOldContentWhole() {
    // The target gets a folder of its own, so that probe.txt, made beside that folder, does not
    // appear among the entries compared at the end.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    const QString folder = path(QStringLiteral("folder"));
    const QString file = folder + QStringLiteral("/data.txt");
    QVERIFY(writeFile(file, kOldLineGbk));
    QByteArray probeWritten;
    {
        // The new line takes 24 bytes, so the limit of four stops it part-way, and the ten old
        // bytes must still be there afterwards.
        const FileSizeLimit limit(4);
        mycode_instance().wrid_data(file, kNewLine);
        QFile probe(path(QStringLiteral("probe.txt")));
        // Unbuffered, so the bytes go to the kernel while the limit is in force. The probe shows
        // that the limit works here; without it the test could pass because nothing was cut short.
        if (probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            probe.write("12345678");
        }
    }
    // The limit cuts writes short at 4 bytes.
    QCOMPARE(bytesOf(path(QStringLiteral("probe.txt"))), QByteArray("1234"));

    QCOMPARE(bytesOf(file), kOldLineGbk);
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("data.txt")});
    QCOMPARE(openDescriptorsIn(folder), QStringList());
}

void FilesTest::writeIntoAFolderThatTurnsReadOnlyLeavesTheOldContentWhole() {
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    const QString folder = path(QStringLiteral("folder"));
    const QString file = folder + QStringLiteral("/data.txt");
    QVERIFY(writeFile(file, kOldLineGbk));
    // Folder and file go to the ordinary user while root's powers still hold. The chmod within the
    // pump works only because that user then owns the folder.
    QVERIFY(OrdinaryUser::takeOwnership(folder));
    QVERIFY(OrdinaryUser::takeOwnership(file));
    // Declared outside the block below, so it runs after the OrdinaryUser is gone and leaves a
    // folder that cleanup() can empty.
    const auto writable = qScopeGuard([&] { ::chmod(encodedName(folder).constData(), 0755); });
    bool refused = false;
    {
        const OrdinaryUser user;
        // Takes the write permission away in the middle of wrid_data: the call has begun under a
        // writable folder and has to finish under one that refuses new entries.
        const AtNextPump pump([&] {
            ::chmod(encodedName(folder).constData(), 0555);
            refused = creatingRefused(folder);
        });
        mycode_instance().wrid_data(file, kNewLine);
        QVERIFY(pump.ran());
    }
    // Judged by the attempt made inside the pump. Where the process can still create files, the
    // write may rightly have succeeded and the checks below do not apply.
    if (!refused) {
        QSKIP("this process may write into a folder whose permissions forbid it");
    }
    QCOMPARE(bytesOf(file), kOldLineGbk);
    // The entries are not compared here, because a folder without write permission does not let a
    // file be removed either.
    QCOMPARE(openDescriptorsIn(folder), QStringList());
}

// Whether the file may be replaced is asked with the real user id, which an OrdinaryUser
// leaves at root: as root, only the immutable attribute takes the right to write away.
void FilesTest::writeLeavesAFileThatMayOnlyBeReadWhole() {
    const QString file = path(QStringLiteral("data.txt"));
    QVERIFY(writeFile(file, kOldLineGbk));
    // An ordinary user is stopped by mode 0444. Root is not, so for root the attribute is set, and
    // the test is skipped where that cannot be done.
    if (::geteuid() != 0) {
        QVERIFY(::chmod(encodedName(file).constData(), 0444) == 0);
    } else if (!setImmutable(file, true)) {
        QSKIP("the file system or the process cannot make a file immutable");
    }
    // An immutable file cannot be deleted, so the attribute has to go before cleanup() runs. The
    // result is ignored, since an ordinary user had none to clear.
    const auto mutableAgain = qScopeGuard([&] { setImmutable(file, false); });
    QVERIFY(writingRefused(file));

    mycode_instance().wrid_data(file, kNewLine);

    QCOMPARE(bytesOf(file), kOldLineGbk);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("data.txt")});
    QCOMPARE(openDescriptorsIn(m_dir->path()), QStringList());
}

// A new file would change what these files are: it would have one name, the writer as
// owner and group, and only the permission bits that Qt copies.
void FilesTest::writeKeepsTheFileWhatItIs_data() {
    QTest::addColumn<bool>("secondName");
    QTest::addColumn<int>("owner");  // -1: the writer's own
    QTest::addColumn<int>("group");  // -1: the writer's own
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("throughALink");

    const int nobody = static_cast<int>(OrdinaryUser::kNobody);
    QTest::newRow("a second name") << true << -1 << -1 << 0644 << false;
    QTest::newRow("a second name, through a symbolic link") << true << -1 << -1 << 0644 << true;
    QTest::newRow("another owner") << false << nobody << -1 << 0644 << false;
    QTest::newRow("another owner, through a symbolic link")
        << false << nobody << -1 << 0644 << true;
    QTest::newRow("another group") << false << -1 << nobody << 0664 << false;
    // Octal 04755 is the set-user-id bit on top of 0755.
    QTest::newRow("the set-user-id bit") << false << -1 << -1 << 04755 << false;
}

void FilesTest::writeKeepsTheFileWhatItIs() {
    QFETCH(bool, secondName);
    QFETCH(int, owner);
    QFETCH(int, group);
    QFETCH(int, mode);
    QFETCH(bool, throughALink);
    const QString file = path(QStringLiteral("data.txt"));
    const QString other = path(QStringLiteral("other.txt"));
    const QString link = path(QStringLiteral("link.txt"));
    QVERIFY(writeFile(file, kOldLineGbk));
    QStringList entries{QStringLiteral("data.txt")};
    if (secondName) {
        QVERIFY(::link(encodedName(file).constData(), encodedName(other).constData()) == 0);
        entries.append(QStringLiteral("other.txt"));
    }
    if (owner >= 0 || group >= 0) {
        if (::geteuid() != 0) {
            QSKIP("giving a file another owner or group takes root");
        }
        // An id of -1 tells chown to leave that one as it is, so the rows can change the owner or
        // the group alone.
        QVERIFY(::chown(encodedName(file).constData(), static_cast<uid_t>(owner),
                        static_cast<gid_t>(group)) == 0);
    }
    if ((mode & 06000) != 0 && ::geteuid() != 0) {
        QSKIP("a write by a process without CAP_FSETID clears the set-id bits");
    }
    // The mode is set after the ownership, because a change of owner or group may clear the set-id
    // bits.
    QVERIFY(::chmod(encodedName(file).constData(), static_cast<mode_t>(mode)) == 0);
    if (throughALink) {
        QVERIFY(QFile::link(file, link));
        entries.append(QStringLiteral("link.txt"));
        // The link was added last but sorts before "other.txt", and the comparison of the entries
        // depends on their order.
        entries.sort();
    }
    const struct stat before = statusOf(file);
    QByteArray contentDuringThePump;
    const AtNextPump pump([&] { contentDuringThePump = bytesOf(file); });

    mycode_instance().wrid_data(throughALink ? link : file, kKeyword);

    QVERIFY(pump.ran());
    // Even a file that is written in place must keep its old content until the pump is over, so it
    // may not be truncated at opening.
    QCOMPARE(contentDuringThePump, kOldLineGbk);
    QCOMPARE(bytesOf(file), kKeywordGbk + "\r\n");
    const struct stat after = statusOf(file);
    QCOMPARE(after.st_dev, before.st_dev);
    // Device and inode number together identify a file: if both are the same as before, the bytes
    // went into the existing file and no new one took its name.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_nlink, before.st_nlink);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    if (throughALink) {
        QVERIFY(QFileInfo(link).isSymLink());
    }
    QCOMPARE(entriesOf(m_dir->path()), entries);
    QCOMPARE(openDescriptorsIn(m_dir->path()), QStringList());
}

void FilesTest::writesIntoAFileInAFolderThatMayNotBeWritten_data() {
    QTest::addColumn<bool>("theUsersOwn");
    QTest::addColumn<int>("mode");
    // In both rows the folder refuses new files while the file itself can be written, once by its
    // owner and once through the permission that all have.
    QTest::newRow("the user's own file") << true << 0644;
    QTest::newRow("another owner's file that all may write") << false << 0666;
}

void FilesTest::writesIntoAFileInAFolderThatMayNotBeWritten() {
    QFETCH(bool, theUsersOwn);
    QFETCH(int, mode);
    if (!theUsersOwn && ::geteuid() != 0) {
        QSKIP("another owner's file takes root to prepare");
    }
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    const QString folder = path(QStringLiteral("folder"));
    const QString file = folder + QStringLiteral("/data.txt");
    QVERIFY(writeFile(file, kOldLineGbk));
    QVERIFY(::chmod(encodedName(file).constData(), static_cast<mode_t>(mode)) == 0);
    // The folder changes hands in both rows, the file only in the first; in the second it stays
    // root's and is writable through mode 0666.
    QVERIFY(OrdinaryUser::takeOwnership(folder));
    if (theUsersOwn) {
        QVERIFY(OrdinaryUser::takeOwnership(file));
    }
    // Without write permission on the folder, files in it cannot be created, renamed or removed,
    // but existing ones can still be opened for writing.
    QVERIFY(::chmod(encodedName(folder).constData(), 0555) == 0);
    const auto writable = qScopeGuard([&] { ::chmod(encodedName(folder).constData(), 0755); });
    const struct stat before = statusOf(file);
    QByteArray contentDuringThePump;
    {
        const OrdinaryUser user;
        // The two checks confirm the situation under test, a folder that refuses new files and a
        // file that accepts writing. Otherwise a replacement by rename would be possible and
        // nothing would be learned.
        if (!creatingRefused(folder)) {
            QSKIP("this process may write into a folder whose permissions forbid it");
        }
        QVERIFY(!writingRefused(file));
        const AtNextPump pump([&] { contentDuringThePump = bytesOf(file); });
        mycode_instance().wrid_data(file, kKeyword);
        QVERIFY(pump.ran());
    }
    QCOMPARE(contentDuringThePump, kOldLineGbk);
    QCOMPARE(bytesOf(file), kKeywordGbk + "\r\n");
    const struct stat after = statusOf(file);
    // The same inode shows that the content was written into the existing file.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("data.txt")});
    QCOMPARE(openDescriptorsIn(folder), QStringList());
}

// Written in place, a file cannot keep its old content through a failed write: it keeps
// what reached it.
void FilesTest::writeInPlaceCutShortKeepsWhatWasWritten() {
    const QString file = path(QStringLiteral("data.txt"));
    const QString other = path(QStringLiteral("other.txt"));
    QVERIFY(writeFile(file, kOldLineGbk));
    // The second name is what makes wrid_data write in place here.
    QVERIFY(::link(encodedName(file).constData(), encodedName(other).constData()) == 0);
    {
        const FileSizeLimit limit(4);
        mycode_instance().wrid_data(file, kKeyword);
    }
    // Four bytes are the first two ideographs. The old line had ten, so the length also shows that
    // its remainder is gone.
    QCOMPARE(bytesOf(file), kKeywordGbk.left(4));
    QCOMPARE(bytesOf(other), kKeywordGbk.left(4));
    // A count of two means the names still share one file after the failed write.
    QCOMPARE(statusOf(file).st_nlink, nlink_t(2));
    QCOMPARE(openDescriptorsIn(m_dir->path()), QStringList());
}

void FilesTest::writeThroughALinkToAMissingFileCreatesIt() {
    const QString target = path(QStringLiteral("target.txt"));
    const QString link = path(QStringLiteral("link.txt"));
    // The link is made while its target does not exist, so the write has to follow it and create
    // the file at the far end.
    QVERIFY(QFile::link(target, link));

    mycode_instance().wrid_data(link, QStringLiteral("abc"));

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(bytesOf(target), QByteArray("abc\r\n"));
    QCOMPARE(entriesOf(m_dir->path()),
             (QStringList{QStringLiteral("link.txt"), QStringLiteral("target.txt")}));
}

void FilesTest::writeToAFifoWithoutAReaderEndsAtOnce_data() {
    QTest::addColumn<bool>("throughALink");
    QTest::newRow("the FIFO") << false;
    QTest::newRow("a symbolic link to it") << true;
}

// Opening a FIFO for writing waits for a reader, which may never come; the window's
// thread must not wait with it. The write ends as one to a path that cannot be opened.
void FilesTest::writeToAFifoWithoutAReaderEndsAtOnce() {
    QFETCH(bool, throughALink);
    const QString fifo = path(QStringLiteral("fifo"));
    const QString link = path(QStringLiteral("link"));
    QVERIFY(makeFifo(fifo, throughALink ? link : QString()));
    const QStringList before = entriesOf(m_dir->path());
    const AtNextPump pump;

    mycode_instance().wrid_data(throughALink ? link : fifo, QStringLiteral("abc"));

    // The pump comes after a successful opening, so an object that did not run shows that the call
    // ended at the opening.
    QVERIFY(!pump.ran());
    // Looks at the name itself without following links, so a regular file that had taken the
    // FIFO's place would be noticed.
    QVERIFY(S_ISFIFO(statusOf(fifo, true).st_mode));
    QCOMPARE(entriesOf(m_dir->path()), before);
    QCOMPARE(openDescriptorsIn(m_dir->path()), QStringList());
}

// The writer's own rule beneath that: opening a FIFO that no process reads fails at once
// instead of waiting for a reader. Should the open wait, a reader comes after two seconds
// and lets it through, so that the test fails then rather than hanging until its time-out.
void FilesTest::aFifoWithoutAReaderIsNotOpenedForWriting() {
    const QString fifo = path(QStringLiteral("fifo"));
    QVERIFY(makeFifo(fifo));
    std::mutex mutex;
    std::condition_variable changed;
    bool openReturned = false;
    bool readerCame = false;
    // Watches over the open on the main thread. `mutex` guards openReturned and readerCame, and
    // `changed` wakes this thread as soon as the open is done.
    std::thread lateReader([&] {
        std::unique_lock lock(mutex);
        // True as soon as the open has returned, which ends the thread without a reader; false
        // after two seconds, when the open must be waiting.
        if (changed.wait_for(lock, std::chrono::seconds(2), [&] { return openReturned; })) {
            return;
        }
        readerCame = true;
        const int reader = ::open(encodedName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Keeps the reader open until the writer's open is through. Waiting releases the mutex,
        // without which the main thread could not set openReturned.
        changed.wait(lock, [&] { return openReturned; });
        if (reader >= 0) {
            ::close(reader);
        }
    });

    bool opened = false;
    {
        // The file object lives only within this block, so it is closed again before the watcher
        // is told.
        const platform::InPlaceFile file(fifo);
        opened = file.isOpen();
    }
    {
        // The flag changes under the mutex, so the watcher cannot test it and then miss the
        // notification before it starts to wait.
        const std::lock_guard lock(mutex);
        openReturned = true;
    }
    changed.notify_all();
    // Joined before the first check, because a failing check returns from the test, and destroying
    // a thread that is not joined ends the program. After the join readerCame can be read without
    // the mutex.
    lateReader.join();

    QVERIFY2(!readerCame, "the open waited for a reader");
    QVERIFY(!opened);
    QVERIFY(S_ISFIFO(statusOf(fifo, true).st_mode));
}

void FilesTest::writeToAFifoReachesItsReader_data() {
    QTest::addColumn<QString>("sj");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("throughALink");
    QTest::addColumn<bool>("moreThanItHolds");

    QTest::newRow("a line") << QStringLiteral("  abc ") << QByteArray("abc\r\n") << false << false;
    QTest::newRow("a line, through a symbolic link")
        << kKeyword << (kKeywordGbk + "\r\n") << true << false;
    // The reader takes it while the window's events are served.
    QTest::newRow("more than the FIFO holds")
        << QString(300000, QLatin1Char('x')) << (QByteArray(300000, 'x') + "\r\n") << false << true;
}

void FilesTest::writeToAFifoReachesItsReader() {
    QFETCH(QString, sj);
    QFETCH(QByteArray, line);
    QFETCH(bool, throughALink);
    QFETCH(bool, moreThanItHolds);
    const QString fifo = path(QStringLiteral("fifo"));
    const QString link = path(QStringLiteral("link"));
    QVERIFY(makeFifo(fifo, throughALink ? link : QString()));
    const QStringList before = entriesOf(m_dir->path());
    // Opened before the write, which would otherwise end at once for want of a reader.
    FifoReader reader(fifo);
    QVERIFY(reader.isOpen());
    // Checks what the row claims against the real capacity, so a system with larger FIFOs fails
    // here instead of quietly testing the simple case.
    QCOMPARE(line.size() > reader.capacity(), moreThanItHolds);
    // Has to be set up before the call: once the FIFO is full, only this handler, run by the
    // write's own event pumping, makes room again.
    reader.collect();

    mycode_instance().wrid_data(throughALink ? link : fifo, sj);

    // Takes what was written after the last pump, which for a short line may be all of it.
    reader.drain();
    QCOMPARE(reader.received(), line);
    QVERIFY(S_ISFIFO(statusOf(fifo, true).st_mode));
    QCOMPARE(entriesOf(m_dir->path()), before);
}

void FilesTest::writeToAFifoWhoseReaderLeavesEnds_data() {
    QTest::addColumn<bool>("partWay");
    QTest::newRow("before the write") << false;
    QTest::newRow("part-way through the line") << true;
}

// Writing to a FIFO that nobody reads any more raises SIGPIPE, which ends a program by
// default; the write must only end.
void FilesTest::writeToAFifoWhoseReaderLeavesEnds() {
    QFETCH(bool, partWay);
    const QString fifo = path(QStringLiteral("fifo"));
    QVERIFY(makeFifo(fifo));
    FifoReader reader(fifo);
    QVERIFY(reader.isOpen());
    // Four times what the FIFO holds, so the write cannot be finished when the reader leaves.
    const QByteArray line = QByteArray(4 * reader.capacity(), 'x');
    std::unique_ptr<AtNextPump> pump;
    if (partWay) {
        // The reader takes the first bytes that arrive and then goes, while the writer still has
        // most of the line to deliver.
        reader.collect([&] { reader.close(); });
    } else {
        // The reader goes during the pump that follows the opening, so the first write already
        // meets a FIFO without a reader.
        pump = std::make_unique<AtNextPump>([&] { reader.close(); });
    }
    // The same check follows the call, and it only says something about the write if the signal
    // was neither pending nor blocked before.
    QVERIFY(!sigpipeHeldBack());

    mycode_instance().wrid_data(fifo, QString::fromLatin1(line));

    QVERIFY(!reader.isOpen());
    QVERIFY(!sigpipeHeldBack());
    if (partWay) {
        QVERIFY(!reader.received().isEmpty());
        // Something arrived but not the whole line, which shows that the reader really left
        // part-way.
        QVERIFY(reader.received().size() < line.size());
    } else {
        QVERIFY(pump->ran());
        QCOMPARE(reader.received(), QByteArray());
    }
    QVERIFY(S_ISFIFO(statusOf(fifo, true).st_mode));
    QCOMPARE(openDescriptorsIn(m_dir->path()), QStringList());
}

// A reader that keeps the FIFO open and takes nothing: the write gives up after its limit,
// serving the window's events meanwhile; what the FIFO took stays in it.
void FilesTest::inPlaceWriteGivesUpOnAReaderThatTakesNothing() {
    const QString fifo = path(QStringLiteral("fifo"));
    QVERIFY(makeFifo(fifo));
    FifoReader reader(fifo);
    QVERIFY(reader.isOpen());
    const int capacity = reader.capacity();
    int ticks = 0;
    QTimer ticker;
    // Each tick is an event served while the write waits; a count of zero would mean that the wait
    // blocked the thread.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);
    // Starts as true, so only an answer of false from replaceContent can satisfy the check below.
    bool written = true;
    {
        platform::InPlaceFile file(fifo);
        QVERIFY(file.isOpen());
        // Twice the capacity: the first half fills the FIFO and the second finds no room, because
        // this reader is neither collecting nor draining during the call.
        written = file.replaceContent(QByteArray(2 * capacity, 'x'), 200);
    }
    QVERIFY(!written);
    QVERIFY(ticks > 0);
    reader.drain();
    // Exactly one capacity arrives, so giving up neither takes back what the FIFO accepted nor
    // adds to it.
    QCOMPARE(reader.received(), QByteArray(capacity, 'x'));
    QVERIFY(!sigpipeHeldBack());
}

void FilesTest::writeToATerminalReachesIt_data() {
    QTest::addColumn<bool>("throughALink");
    QTest::newRow("the terminal") << false;
    QTest::newRow("a symbolic link to it") << true;
}

void FilesTest::writeToATerminalReachesIt() {
    QFETCH(bool, throughALink);
    PseudoTerminal terminal;
    if (!terminal.isOpen()) {
        QSKIP("this system gives no pseudo-terminal");
    }
    const QString link = path(QStringLiteral("link"));
    if (throughALink) {
        QVERIFY(QFile::link(terminal.slavePath(), link));
    }
    // Device number and file type are kept from before the write, to show afterwards that the path
    // still leads to the same terminal.
    const struct stat before = statusOf(terminal.slavePath());
    QVERIFY(S_ISCHR(before.st_mode));

    mycode_instance().wrid_data(throughALink ? link : terminal.slavePath(),
                                QStringLiteral(" ") + kKeyword + QStringLiteral("  "));

    // Polls, since bytes may take a moment to pass through the terminal to its other end. The
    // spaces around the text must be trimmed as they are for a file.
    QTRY_COMPARE(terminal.received(), kKeywordGbk + "\r\n");
    const struct stat after = statusOf(terminal.slavePath());
    QVERIFY(S_ISCHR(after.st_mode));
    QCOMPARE(after.st_rdev, before.st_rdev);
    if (throughALink) {
        QVERIFY(QFileInfo(link).isSymLink());
    }
}

void FilesTest::writeToADeviceNodeKeepsIt_data() {
    QTest::addColumn<unsigned>("minor");
    QTest::newRow("a null device") << 3u;
    // Every write fails as on a full disk: the method ends silently.
    QTest::newRow("a full device") << 7u;
}

void FilesTest::writeToADeviceNodeKeepsIt() {
    QFETCH(unsigned, minor);
    const QString node = path(QStringLiteral("device"));
    // On Linux, major number 1 covers the memory devices; minor 3 is the null device and minor 7
    // the full one, whose writes fail for lack of space.
    const dev_t device = makedev(1, minor);
    if (::mknod(encodedName(node).constData(), S_IFCHR | 0666, device) != 0) {
        QSKIP("this process may not make device nodes");
    }
    {
        // Making a node may be allowed where using it is not, as on a file system mounted with
        // nodev. Opening it first keeps that from looking like a failure of the write.
        const int fd = ::open(encodedName(node).constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            QSKIP("device nodes cannot be opened in this folder (mounted nodev?)");
        }
        ::close(fd);
    }
    const AtNextPump pump;

    mycode_instance().wrid_data(node, QStringLiteral("abc"));

    // The pump ran, so the device was opened and the call went on to the write, also where that
    // write then fails.
    QVERIFY(pump.ran());
    const struct stat after = statusOf(node, true);
    QVERIFY(S_ISCHR(after.st_mode));
    // The same device number on the node itself shows that no regular file has replaced it.
    QCOMPARE(after.st_rdev, device);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("device")});
    QCOMPARE(openDescriptorsIn(m_dir->path()), QStringList());
}

void FilesTest::writesElementsFromTheFirstByte_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QStringList>("elements");
    QTest::addColumn<QByteArray>("written");

    // The elements are joined without separators, the empty one adding nothing, and laid over the
    // first three bytes: "123456" becomes "abc456".
    QTest::newRow("ab, empty, c over six digits")
        << true << QByteArray("123456")
        << QStringList{QStringLiteral("ab"), QString(), QStringLiteral("c")}
        << QByteArray("abc456");
    QTest::newRow("no elements") << true << QByteArray("123") << QStringList() << QByteArray("123");
    QTest::newRow("only empty elements")
        << true << QByteArray("abc") << QStringList{QString(), QString()} << QByteArray("abc");
    // The file grows when the elements reach beyond its end.
    QTest::newRow("longer than the old content")
        << true << QByteArray("12") << QStringList{QStringLiteral("abcdef")}
        << QByteArray("abcdef");
    QTest::newRow("missing file created")
        << false << QByteArray() << QStringList{QStringLiteral("x"), QStringLiteral("yz")}
        << QByteArray("xyz");
    // The split falls between characters: three ideographs give 6 bytes, the rest 17, and of 30
    // dashes 7 remain.
    QTest::newRow("GBK text") << true << QByteArray(30, '-')
                              << QStringList{kKeyword.left(3), kKeyword.mid(3)}
                              << (kKeywordGbk + QByteArray(7, '-'));
    // Nothing is trimmed here, unlike in wrid_data: " a\r\n" and "b " are six bytes, so "789"
    // remains.
    QTest::newRow("spaces and line breaks kept, nothing between")
        << true << QByteArray("123456789")
        << QStringList{QStringLiteral(" a\r\n"), QStringLiteral("b ")} << QByteArray(" a\r\nb 789");
}

void FilesTest::writesElementsFromTheFirstByte() {
    QFETCH(bool, existing);
    QFETCH(QByteArray, old);
    QFETCH(QStringList, elements);
    QFETCH(QByteArray, written);
    const QString file = path(QStringLiteral("data.txt"));
    if (existing) {
        QVERIFY(writeFile(file, old));
    }
    // The method gets a copy of its own, which the last check compares with the row to show that
    // the list was not changed.
    QStringList sj = elements;

    mycode_instance().wrid_data_byte(file, sj);

    QCOMPARE(bytesOf(file), written);
    QCOMPARE(sj, elements);
}

void FilesTest::arrayWriteOpensBeforeItPumps() {
    const QString file = path(QStringLiteral("data.txt"));
    bool existedDuringThePump = false;
    // Starts at -1, so the expected 0 can only come from the pump.
    qint64 sizeDuringThePump = -1;
    QStringList openDuringThePump;
    const AtNextPump pump([&] {
        existedDuringThePump = QFileInfo::exists(file);
        sizeDuringThePump = QFileInfo(file).size();
        openDuringThePump = openDescriptorsIn(m_dir->path());
    });
    QStringList sj{QStringLiteral("abc")};

    mycode_instance().wrid_data_byte(file, sj);

    QVERIFY(pump.ran());
    QVERIFY(existedDuringThePump);
    QCOMPARE(sizeDuringThePump, 0);
    // The open file is the target itself, where wrid_data had another file open beside it. The
    // path is resolved because openDescriptorsIn reports resolved paths.
    QCOMPARE(openDuringThePump, QStringList{QFileInfo(file).canonicalFilePath()});
    QCOMPARE(bytesOf(file), QByteArray("abc"));
}

void FilesTest::arrayWriteToAFileThatMayOnlyBeReadThrows() {
    const QString file = path(QStringLiteral("data.txt"));
    QVERIFY(writeFile(file, "123456"));
    QVERIFY(::chmod(encodedName(file).constData(), 0444) == 0);
    QStringList sj{QStringLiteral("ab")};
    int failureNumber = 0;
    {
        const OrdinaryUser user;
        if (!writingRefused(file)) {
            QSKIP("this process may write a file whose permissions forbid it");
        }
        // The block ends right after the call, so the checks below read the file with the identity
        // the test started with.
        failureNumber = failureOf([&] { mycode_instance().wrid_data_byte(file, sj); });
    }
    QCOMPARE(failureNumber, 75);
    QCOMPARE(bytesOf(file), QByteArray("123456"));
    QCOMPARE(openDescriptorsIn(m_dir->path()), QStringList());
}

void FilesTest::arrayWriteCutShortThrowsAndKeepsWhatWasWritten() {
    const QString file = path(QStringLiteral("data.txt"));
    // Eight bytes in all; the limit of four falls inside the second element, so "ab" and "cd" get
    // through and the file holds "abcd".
    QStringList sj{QStringLiteral("ab"), QStringLiteral("cdef"), QStringLiteral("gh")};
    int failureNumber = 0;
    {
        const FileSizeLimit limit(4);
        failureNumber = failureOf([&] { mycode_instance().wrid_data_byte(file, sj); });
    }
    // Unlike wrid_data, which ends quietly when a write is cut short, this method has to throw.
    QCOMPARE(failureNumber, 75);
    QCOMPARE(bytesOf(file), QByteArray("abcd"));
    QCOMPARE(openDescriptorsIn(m_dir->path()), QStringList());
}

void FilesTest::leavesNoFileOpen_data() {
    QTest::addColumn<QString>("method");
    QTest::newRow("read_data") << QStringLiteral("read_data");
    QTest::newRow("wrid_data") << QStringLiteral("wrid_data");
    QTest::newRow("read_data_byte") << QStringLiteral("read_data_byte");
    QTest::newRow("wrid_data_byte") << QStringLiteral("wrid_data_byte");
}

void FilesTest::leavesNoFileOpen() {
    QFETCH(QString, method);
    const QString file = path(QStringLiteral("data.txt"));
    QVERIFY(writeFile(file, kOldLineGbk));
    // The object is still alive when the descriptors are listed, so a file that it kept open until
    // its destruction would be found.
    mycode code;
    QStringList sj{QStringLiteral("abc")};

    if (method == QLatin1String("read_data")) {
        QCOMPARE(code.read_data(file), kOldLine + QStringLiteral("\r\n"));
    } else if (method == QLatin1String("wrid_data")) {
        code.wrid_data(file, QStringLiteral("abc"));
    } else if (method == QLatin1String("read_data_byte")) {
        // Ten bytes of old line give eleven elements.
        QCOMPARE(code.read_data_byte(file).toStringList().size(), kOldLineGbk.size() + 1);
    } else {
        code.wrid_data_byte(file, sj);
    }
    QCOMPARE(openDescriptorsIn(m_dir->path()), QStringList());
}

// Provides the application object, without which the timers and socket notifiers of these tests
// would not work.
QTEST_MAIN(FilesTest)
#include "files_test.moc"
