#pragma once

// Text helpers for tests that talk to the stub service directly.
//
// escapeLikeClient() escapes text the way the client escapes its form fields: the
// characters 0-9 a-z A-Z - _ . ! ~ * ' ( ) pass, any other UTF-16 code unit up to 0xFE
// becomes %XX (upper-case hex) and any from 0xFF on becomes %uXXXX. It is the tests' own
// statement of that rule, written apart from the client's code.
//
// toCodePage() converts text into a code page through iconv, as the stub does when it
// serves text files. It returns an empty array when iconv does not know the code page or
// the text has a character the code page lacks.

#include <QByteArray>
#include <QString>

QByteArray escapeLikeClient(const QString& text);

QByteArray toCodePage(const QString& text, const char* codePage = "GBK");
