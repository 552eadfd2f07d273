#pragma once

#include "client/deployment.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The operators' check of a configuration document (keyword-client --check-document).
//
// The document is applied, through the same steps as in the client, to a report instead
// of the main window: one line per step in the order a client takes them (the marker,
// the title, the upgrade decision and its address, the notice, each announcement line,
// each link button's caption and address, and where and why the start-up would stop).
// Values are quoted (terminalquoting.h), with line breaks, control and direction
// characters written as escapes, so that every step stays on one line and a document
// cannot drive the terminal; other text, Chinese included, stands as it is.
namespace client {

struct DocumentCheck {
    enum class Outcome {
        Applied,  // a client would apply the whole document
        Stopped,  // the start-up would stop, or the program end, before the end
    };
    Outcome outcome = Outcome::Applied;
    QStringList lines;
};

// Checks a document that has already been decoded from the code page. replyBytes is
// the size of the reply as the server would send it, for the client's reply limit.
DocumentCheck checkDocument(const QString& document, qint64 replyBytes);

// Reads FILE (standard input for "-") in the deployment's code page, checks it and
// prints the report on standard output. Returns 0 when a client would apply the whole
// document, 1 when it would stop or end early, 2 (with one line on standard error) when
// the file cannot be read.
int checkDocumentFile(const QString& file, const Deployment& deployment);

}  // namespace client
