#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reading and applying the configuration document "list.txt", with no window: the
// client applies it to the main window, and the operators' check (--check-document)
// applies it to a report, through the same steps.
//
// A tag's value is the text after the tag's first occurrence, up to its next occurrence,
// or to the end of the document when it occurs once. Tags are found by exact,
// case-sensitive search anywhere in the document, and values are used unchanged.
namespace configdoc {

// The value of the tag, or nothing when the tag does not occur.
std::optional<QString> tagValue(const QString& document, const QString& tag);

// Reads a number from the start of the text: blanks, tabs and line feeds are skipped
// wherever they stand, and reading stops at the first character that cannot continue a
// decimal number (sign, digits, decimal point, exponent: platform/decimalprefix.h). A
// text that does not begin with a number reads as 0; a number too large for a double
// reads as infinity of its sign, one too small as 0.
double readNumber(const QString& text);

// The parts of a link-button value cut at every "[*]": caption first, then address. An
// empty value has no parts at all.
QStringList linkParts(const QString& value);

// Why applying a document stops before its end.
enum class Stop {
    UpgradeWithoutAddress,  // a newer "[banben]" and no "[shengji]" tag
    EmptyLinkValue,         // a link-button tag with an empty value
    LinkWithoutSeparator,   // a link-button value without "[*]"
};

// What applying a document does, in the order it does it. The client's target acts on
// the main window; a report's target writes down each step. The notes have empty
// defaults: they tell a report what was decided and left alone.
class Target {
public:
    virtual ~Target() = default;

    virtual void setTitle(const QString& title) = 0;
    virtual void showUpgradeBox() = 0;
    virtual void openUpgradeAddress(const QString& address) = 0;
    // Ends the program at once. A target that returns from it ends the applying.
    virtual void endProgram() = 0;
    virtual void showNotice(const QString& notice) = 0;
    // n counts from 1: announcement line n is the label L_ding_ad(n - 1).
    virtual void showAnnouncement(int n, const QString& line) = 0;
    // n counts from 1: link button n is C_zdy(n - 1).
    virtual void setLinkCaption(int n, const QString& caption) = 0;
    virtual void setLinkAddress(int n, const QString& address) = 0;

    // A tag that does not occur; its target is left untouched.
    virtual void noteAbsent(const QString& tag) { (void)tag; }
    // A title or notice tag whose empty value is not applied.
    virtual void noteEmpty(const QString& tag) { (void)tag; }
    // The "[banben]" value, the number read from it and whether it forces an upgrade.
    virtual void noteVersion(const QString& value, double number, bool upgrade) {
        (void)value, (void)number, (void)upgrade;
    }
    // Just before applying stops with a failure; n is the link button, or 0.
    virtual void noteStop(Stop reason, int n) { (void)reason, (void)n; }
};

// Applies the tags in their order (a "[banben]" value above client::kClientVersion
// forces an upgrade): "[biaoti]", "[banben]" (and "[shengji]"), "[news]",
// "[wz1]" to "[wz5]", "[n1]" and "[n2]". Throws Failure::subscriptOutOfRange() where it
// stops (see Stop), after target.noteStop(); what was applied before stays. Returns
// right after target.endProgram() on a forced upgrade.
void applyDocument(const QString& document, Target& target);

}  // namespace configdoc
