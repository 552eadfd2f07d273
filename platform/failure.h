#pragma once

#include <QString>

#include <QByteArray>
#include <exception>

// The one failure type of keyword-client: a number and a Chinese description.
//
// A procedure that raises throws a Failure; a procedure that sets a trap catches it
// where its trap leads. Failures never cross the Qt event loop: every event handler
// and timer slot is an entry point that catches them. OS and library errors become a
// Failure (or an empty result, where a method's contract says so) at the platform
// boundary.
class Failure : public std::exception {
public:
    Failure(qint32 number, QString description);

    qint32 number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }

    // The description in UTF-8, for diagnostics only; nothing in the client logs it.
    const char* what() const noexcept override { return m_utf8.constData(); }

    // The failures that the client and the utility class raise.
    static Failure invalidArgument();       // 5: an argument outside what a call accepts
    static Failure overflow();              // 6: a number too large for its type
    static Failure subscriptOutOfRange();   // 9: an index outside an array or control array
    static Failure typeMismatch();          // 13: a value of the wrong kind
    static Failure objectNotSet();          // 91: an object that is not there (no main window)
    static Failure pathAccess();            // 75: a file or folder that cannot be used
    static Failure invalidPropertyValue();  // 380: a value that a control refuses
    static Failure noSuchElement();         // 340: a control array has no element of that index
    static Failure notAnArray();            // 343: a single control asked for its index
    static Failure propertyNotSupported();  // 438: a property or method that an object lacks
    static Failure clipboardBusy();         // 521: the clipboard is held by another program

private:
    qint32 m_number;
    QString m_description;
    QByteArray m_utf8;
};
