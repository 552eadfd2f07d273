#include "messagebox.h"

#include "runtime.h"
#include "showntext.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

void showMessageBox(const QString& text, const QString& title) {
    QMessageBox box(QApplication::activeWindow());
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
