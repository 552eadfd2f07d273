#pragma once

#include <QByteArray>
#include <QByteArrayList>

namespace platform {

// Starts the program at the path `program` with `arguments` and exactly the environment
// `environment` ("NAME=value" entries, bytes as they are), and does not wait for it. It is
// not this program's child: it runs in a session of its own, and ends on its own. It gets
// this program's standard input, output and error and no other of its descriptors (the
// web engine's files, sockets and shared memory stay here), an empty signal mask and
// every signal's default action. Returns whether the program was started; false when it
// cannot be executed (missing, not executable) or the system refuses a new process.
bool startDetachedProcess(const QByteArray& program, const QByteArrayList& arguments,
                          const QByteArrayList& environment);

// The program that `name` stands for as a shell finds it: a name with a '/' is itself;
// else the first executable file of that name in a folder of `searchPath` (a PATH value,
// empty entries passed over). Empty where there is none.
QByteArray findProgram(const QByteArray& name, const QByteArray& searchPath);

}  // namespace platform
