// mycode: styling the main window's control arrays by name and index, toggling a
// button's face, feeding a news list and selecting the last character of a text box.

#include "mycode.h"

#include "utility/spacetrim.h"

#include "platform/failure.h"
#include "windows/controlcolours.h"
#include "windows/controlproperties.h"
#include "windows/controlset.h"
#include "windows/fmain.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QPushButton>

#include <exception>

namespace {

// The controls of the main window in control order. The list is a copy, so the walk is
// not disturbed by what a change of one control does to the window's set.
QList<QObject*> mainWindowControls() {
    const Fmain* window = Fmain::loaded();
    if (window == nullptr) {
        throw Failure::objectNotSet();
    }
    return window->controls().all();
}

// The index written with at least three digits, as the texts of set_Button_ys_duo_1
// carry it: 0 gives "000", 12 gives "012", 1234 stays "1234". A negative index keeps its
// sign in front of the padded digits ("-005").
QString indexCode(qint16 index) {
    const int value = index;
    const QString digits = QString::number(value < 0 ? -value : value);
    const QString padded = digits.rightJustified(3, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + padded : padded;
}

bool inRange(const QObject* control, qint16 first, qint16 last) {
    // Both reads and both comparisons happen whatever the first one gives.
    const bool belowLast = windows::controlIndex(control) <= last;
    const bool aboveFirst = windows::controlIndex(control) >= first;
    return belowLast && aboveFirst;
}

}  // namespace

void mycode::set_check_val(QString ctl_name, qint16 ctl_index_1, qint16 ctl_index_2,
                           quint8 ctl_index_val) {
    for (QObject* control : mainWindowControls()) {
        if (windows::controlName(control) != ctl_name) {
            continue;
        }
        if (inRange(control, ctl_index_1, ctl_index_2)) {
            windows::setValue(control, ctl_index_val);
        }
    }
}

void mycode::set_button_color(QString ctl_name, qint16 ctl_index_ks, qint16 ctl_index_js,
                              Colour ctl_yanse) {
    for (QObject* control : mainWindowControls()) {
        if (windows::controlName(control) != ctl_name) {
            continue;
        }
        if (inRange(control, ctl_index_ks, ctl_index_js)) {
            windows::setBackColor(control, ctl_yanse);
        }
    }
}

void mycode::SetButtonColor_diandong(QPushButton& Button, quint8 bz, Colour color_1,
                                     Colour color_2) {
    Colour wanted = 0;
    switch (bz) {
        case 1:
            wanted = color_1;
            break;
        case 2:
            wanted = color_2;
            break;
        case 3:
            wanted = color_2;
            try {
                if (windows::backColor(&Button) != color_1) {
                    wanted = color_1;
                }
            } catch (const std::exception&) {
                // A face that cannot be read counts as the first colour: it turns to the second.
            }
            break;
        default:
            return;
    }
    try {
        windows::setBackColor(&Button, wanted);
    } catch (const std::exception&) {
        // A colour the button refuses leaves its face as it was.
    }
}

void mycode::set_Button_ys_duo_1(QString ctl_name, QString str_one, Colour ys_one, QString str_all,
                                 Colour ys_all) {
    for (QObject* control : mainWindowControls()) {
        if (windows::controlName(control) != ctl_name) {
            continue;
        }
        if (str_one.contains(indexCode(windows::controlIndex(control)))) {
            windows::setBackColor(control, ys_one);
        }
        if (str_all.contains(indexCode(windows::controlIndex(control)))) {
            windows::setBackColor(control, ys_all);
        }
    }
}

void mycode::list_add_news(QListWidget& list, QString str, qint32 cd) {
    if (list.count() > cd) {
        list.clear();
    }
    list.addItem(withoutOuterSpaces(str));
    const int count = list.count();
    if (count > 2) {
        // Selecting adds to the selection of a list that holds several; a single-selection
        // list moves its one selection, and its current item, to the new line.
        const QItemSelectionModel::SelectionFlags command =
            list.selectionMode() == QAbstractItemView::SingleSelection
                ? QItemSelectionModel::ClearAndSelect
                : QItemSelectionModel::Select;
        list.setCurrentRow(count - 1, command);
    }
}

void mycode::text_goto_di(QLineEdit& t) {
    const qsizetype last = t.text().size() - 1;
    if (last < 0) {
        // An empty text has no last character; the box refuses the caret position.
        return;
    }
    t.setSelection(static_cast<int>(last), 1);
}
