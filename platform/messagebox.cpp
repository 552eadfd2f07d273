#include "messagebox.h"

#include "runtime.h"
#include "showntext.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace platform {
namespace {

QPointer<QWidget>& mainWindow() {
    static QPointer<QWidget> window;
    return window;
}

// Not QApplication::activeWindow(), which is null whenever another program is in front.
QWidget* boxOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return mainWindow().data();
}

}  // namespace

void setMessageBoxOwner(QWidget* window) {
    mainWindow() = window;
}

void showMessageBox(const QString& text, const QString& title) {
    QMessageBox box(boxOwner());
    box.setObjectName(QStringLiteral("messageBox"));
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(title.isNull() ? runtime().appTitle : title);
    box.setText(shownText(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

}  // namespace platform
