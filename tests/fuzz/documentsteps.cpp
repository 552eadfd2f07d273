/*
 * Runs configdoc::applyDocument against a recording target and then judges the record. Recorder
 * turns each callback into a Step in call order; checkApplying requires the ranks from rankOf to
 * rise and looks the values up again with configdoc::tagValue. Checks on the whole run follow: the
 * exception, what comes after a version, and whether a tag was skipped. They rely on the loop
 * before them having proved that nothing follows a stop or an end.
 */
#include "documentsteps.h"

#include "fuzzsupport.h"

#include "client/client_version.h"
#include "platform/failure.h"

#include <QHash>
#include <QStringList>

#include <cmath>

namespace fuzz {
namespace {

class Recorder final : public configdoc::Target {
public:
    std::vector<Step> steps;

    void setTitle(const QString& title) override { steps.emplace_back(Step::Title, 0, title); }
    void showUpgradeBox() override { steps.emplace_back(Step::UpgradeBox); }
    void openUpgradeAddress(const QString& address) override {
        steps.emplace_back(Step::UpgradeAddress, 0, address);
    }
    void endProgram() override { steps.emplace_back(Step::End); }
    void showNotice(const QString& notice) override { steps.emplace_back(Step::Notice, 0, notice); }
    void showAnnouncement(int n, const QString& line) override {
        steps.emplace_back(Step::Announcement, n, line);
    }
    void setLinkCaption(int n, const QString& caption) override {
        steps.emplace_back(Step::LinkCaption, n, caption);
    }
    void setLinkAddress(int n, const QString& address) override {
        steps.emplace_back(Step::LinkAddress, n, address);
    }
    // For an absent or empty tag the step's value is the tag itself, such as [news], not text from
    // the document; rankOf and the checks use it as the key.
    void noteAbsent(const QString& tag) override { steps.emplace_back(Step::Absent, 0, tag); }
    void noteEmpty(const QString& tag) override { steps.emplace_back(Step::Empty, 0, tag); }
    void noteVersion(const QString& value, double number, bool upgrade) override {
        Step step(Step::Version, 0, value);
        step.number = number;
        step.upgrade = upgrade;
        steps.push_back(step);
    }
    // Noting a stop does not end the run here. The Failure has to come out of applyDocument, and
    // checkApplying holds the two against each other.
    void noteStop(Stop reason, int n) override {
        Step step(Step::Stopped, n);
        step.reason = reason;
        steps.push_back(step);
    }
};

// With n at 0 the name is the whole tag; otherwise n replaces its %1, so "[wz%1]" with 3 gives
// "[wz3]".
QString tagOf(const char* name, int n = 0) {
    return n == 0 ? QString::fromLatin1(name) : QString::fromLatin1(name).arg(n);
}

// The place of a step in the fixed order: each tag has its own rank, a link button two
// (caption, then address), so that the ranks of one run rise strictly.
int rankOf(const Step& step) {
    // A tag noted absent or empty takes the rank of its first applied step, so it cannot be both
    // applied and noted: [shengji] shares 3 with UpgradeAddress, and [n1] shares 11 with the
    // caption of link 1.
    static const QHash<QString, int> tagRanks = {
        {QStringLiteral("[biaoti]"), 0},  {QStringLiteral("[banben]"), 1},
        {QStringLiteral("[shengji]"), 3}, {QStringLiteral("[news]"), 5},
        {QStringLiteral("[wz1]"), 6},     {QStringLiteral("[wz2]"), 7},
        {QStringLiteral("[wz3]"), 8},     {QStringLiteral("[wz4]"), 9},
        {QStringLiteral("[wz5]"), 10},    {QStringLiteral("[n1]"), 11},
        {QStringLiteral("[n2]"), 13},
    };
    switch (step.kind) {
        case Step::Title:
            return 0;
        case Step::Version:
            return 1;
        case Step::UpgradeBox:
            return 2;
        case Step::UpgradeAddress:
            return 3;
        case Step::End:
            return 4;
        case Step::Notice:
            return 5;
        case Step::Announcement:
            return 5 + step.n;
        case Step::LinkCaption:
            // Link 1 takes ranks 11 and 12, link 2 takes 13 and 14, right after announcement 5 at
            // 10.
            return 9 + 2 * step.n;
        case Step::LinkAddress:
            return 10 + 2 * step.n;
        case Step::Absent:
        case Step::Empty:
            // A tag outside the table gets -1, which checkApplying refuses because its last rank
            // starts at -1 and must rise.
            return tagRanks.value(step.value, -1);
        case Step::Stopped:
            // A stop ranks where the missing piece would have gone. Without an upgrade address it
            // is 4, after the absent [shengji] at 3. An empty value of link 1 gives 11, so no
            // caption can precede it; a missing separator gives 12, which leaves room for the
            // caption.
            return step.reason == Stop::UpgradeWithoutAddress ? 4
                   : step.reason == Stop::EmptyLinkValue      ? 9 + 2 * step.n
                                                              : 10 + 2 * step.n;
    }
    return -1;
}

}  // namespace

std::string describe(const std::vector<Step>& steps) {
    std::string out;
    for (const Step& step : steps) {
        out += "  step " + std::to_string(int(step.kind)) + " n=" + std::to_string(step.n) +
               " rank=" + std::to_string(rankOf(step)) + " " + fuzz::shown(step.value) + "\n";
    }
    return out;
}

bool checkApplying(const QString& document, std::vector<Step>& steps) {
    Recorder recorder;
    int failure = 0;
    try {
        // Only Failure is caught, and 0 stands for a run that threw none; another exception leaves
        // this function.
        configdoc::applyDocument(document, recorder);
    } catch (const Failure& f) {
        failure = f.number();
    }
    // The steps recorded before a Failure are kept, so a stopped run gets the same checks on each
    // step as a complete one.
    steps = recorder.steps;
    const auto context = [&] {
        return "document " + fuzz::shown(document) + "\n" + describe(steps);
    };

    int lastRank = -1;
    bool over = false;  // a stop or the end has been recorded
    for (const Step& step : steps) {
        // Tested before over is updated, so the stop or end itself passes and a step after it does
        // not.
        FUZZ_CHECK(!over, context());
        const int rank = rankOf(step);
        FUZZ_CHECK(rank > lastRank, context());
        lastRank = rank;
        over = step.kind == Step::Stopped || step.kind == Step::End;

        auto valueOf = [&](const QString& tag) { return configdoc::tagValue(document, tag); };
        switch (step.kind) {
            case Step::Title: {
                const auto title = valueOf(tagOf("[biaoti]"));
                // A tag that is present but empty must not arrive as a title; the same holds for
                // the notice below.
                FUZZ_CHECK(title && !title->isEmpty() && *title == step.value, context());
                break;
            }
            case Step::Notice: {
                const auto news = valueOf(tagOf("[news]"));
                FUZZ_CHECK(news && !news->isEmpty() && *news == step.value, context());
                break;
            }
            case Step::Empty:
                // An optional without a value does not equal a QString, so this demands a tag that
                // is there with empty text.
                FUZZ_CHECK(valueOf(step.value) == QString(), context());
                break;
            case Step::Absent:
                FUZZ_CHECK(!valueOf(step.value), context());
                break;
            case Step::Version: {
                FUZZ_CHECK(valueOf(tagOf("[banben]")) == step.value, context());
                FUZZ_CHECK(!std::isnan(step.number), context());
                FUZZ_CHECK(step.number == configdoc::readNumber(step.value), context());
                // The upgrade needs a number strictly above the client's version; an equal one
                // must not set the flag.
                FUZZ_CHECK(step.upgrade == (step.number > client::kClientVersion), context());
                break;
            }
            case Step::UpgradeBox:
                break;
            case Step::UpgradeAddress:
                FUZZ_CHECK(valueOf(tagOf("[shengji]")) == step.value, context());
                break;
            case Step::End:
                break;
            case Step::Announcement:
                FUZZ_CHECK(step.n >= 1 && step.n <= 5, context());
                FUZZ_CHECK(valueOf(tagOf("[wz%1]", step.n)) == step.value, context());
                break;
            case Step::LinkCaption:
            case Step::LinkAddress: {
                FUZZ_CHECK(step.n == 1 || step.n == 2, context());
                const auto link = valueOf(tagOf("[n%1]", step.n));
                FUZZ_CHECK(link && !link->isEmpty(), context());
                // A value a[*]b[*]c splits into a, b and c: the caption is part 0, the address
                // part 1, and later parts are not looked at.
                const QStringList parts = link->split(QStringLiteral("[*]"));
                const qsizetype part = step.kind == Step::LinkCaption ? 0 : 1;
                FUZZ_CHECK(parts.size() > part && parts.at(part) == step.value, context());
                FUZZ_CHECK(!step.value.contains(QStringLiteral("[*]")), context());
                break;
            }
            case Step::Stopped: {
                if (step.reason == Stop::UpgradeWithoutAddress) {
                    FUZZ_CHECK(!valueOf(tagOf("[shengji]")), context());
                } else {
                    const auto link = valueOf(tagOf("[n%1]", step.n));
                    FUZZ_CHECK(link.has_value(), context());
                    FUZZ_CHECK(step.reason == Stop::EmptyLinkValue
                                   ? link->isEmpty()
                                   : !link->isEmpty() && !link->contains(QStringLiteral("[*]")),
                               context());
                }
                break;
            }
        }
    }
    // Looking at the last step is enough, since the loop refuses anything after a stop or an end.
    const bool stopped = !steps.empty() && steps.back().kind == Step::Stopped;
    const bool ended = !steps.empty() && steps.back().kind == Step::End;
    FUZZ_CHECK(failure == (stopped ? 9 : 0), context() + "failure " + std::to_string(failure));

    // A version that forces an upgrade is followed by the box and then either the address
    // and the end of the program, or the missing address and the stop; nothing else.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].kind != Step::Version) {
            continue;
        }
        const auto kindAt = [&](std::size_t k) {
            // -1 matches no kind, so the comparisons below may look past the last step.
            return i + k < steps.size() ? int(steps[i + k].kind) : -1;
        };
        if (!steps[i].upgrade) {
            FUZZ_CHECK(kindAt(1) != Step::UpgradeBox, context());
            continue;
        }
        // The size test makes the third step after the version the last of the run.
        const bool opened = kindAt(1) == Step::UpgradeBox && kindAt(2) == Step::UpgradeAddress &&
                            kindAt(3) == Step::End && i + 4 == steps.size();
        const bool refused = kindAt(1) == Step::UpgradeBox && kindAt(2) == Step::Absent &&
                             kindAt(3) == Step::Stopped && i + 4 == steps.size();
        FUZZ_CHECK(opened || refused, context());
    }
    if (!stopped && !ended) {
        // Every tag was taken: applied, noted absent or noted empty.
        const std::vector<int> tagRanks = {0, 1, 5, 6, 7, 8, 9, 10};
        // These tags are settled by one step each. Ranks 2 to 4 belong to an upgrade, which cannot
        // reach this point, and links are checked apart because an applied one takes two steps.
        for (const int rank : tagRanks) {
            bool seen = false;
            for (const Step& step : steps) {
                seen = seen || rankOf(step) == rank;
            }
            FUZZ_CHECK(seen, context() + "rank " + std::to_string(rank) + " missing");
        }
        // A caption alone does not settle a link: the address must be there, or the tag noted
        // absent. An Empty step does not count, since an empty link value has to end in a stop.
        for (int n = 1; n <= 2; ++n) {
            bool seen = false;
            for (const Step& step : steps) {
                seen = seen || (step.kind == Step::LinkAddress && step.n == n) ||
                       (step.kind == Step::Absent && step.value == tagOf("[n%1]", n));
            }
            FUZZ_CHECK(seen, context() + "link " + std::to_string(n) + " missing");
        }
    }
    return !stopped && !ended;
}

}  // namespace fuzz
