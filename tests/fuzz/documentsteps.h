#pragma once

#include "client/configdocument.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

// The steps of configdoc::applyDocument, recorded by a target of its own and held against
// the document, for the configuration document's fuzz target.
namespace fuzz {

using configdoc::Stop;

// One step of applying, as the recording target saw it.
struct Step {
    enum Kind {
        Title,
        UpgradeBox,
        UpgradeAddress,
        End,
        Notice,
        Announcement,
        LinkCaption,
        LinkAddress,
        Absent,
        Empty,
        Version,
        Stopped
    };
    explicit Step(Kind k, int number_ = 0, QString value_ = QString())
        : kind(k), n(number_), value(std::move(value_)) {}

    Kind kind;
    int n = 0;
    QString value;
    double number = 0;
    bool upgrade = false;
    Stop reason = Stop::EmptyLinkValue;
};

// Applies the document to a recording target and checks every step: the fixed order
// (title, version and upgrade, notice, announcements 1 to 5, link buttons 1 and 2), each
// tag once, each step with the value tagValue finds, a stop with Failure 9 exactly where
// one is noted, nothing after a stop or the end of the program, and every tag taken when
// applying runs to the end. Returns whether it ran to the end; steps gets the steps.
bool checkApplying(const QString& document, std::vector<Step>& steps);

// The steps, one line each, for messages.
std::string describe(const std::vector<Step>& steps);

}  // namespace fuzz
