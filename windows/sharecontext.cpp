#include "sharecontext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QThread>

#include <utility>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace windows {

ShareContext& ShareContext::instance() {
    static QPointer<ShareContext> one;
    if (one && one->parent() != QCoreApplication::instance()) {
        delete one.data();  // asked for before there was an application
    }
    if (!one) {
        one = new ShareContext(QCoreApplication::instance());
    }
    return *one;
}

ShareContext::ShareContext(QObject* parent) : QObject(parent) {
    if (parent == nullptr) {
        return;  // no application, nothing to make (see make())
    }
    // The maker is not to be left making while the toolkit is taken down under it.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (m_maker != nullptr) {
            m_maker->wait();
        }
    });
}

ShareContext::~ShareContext() {
    if (m_maker != nullptr) {
        m_maker->wait();
        delete m_maker;
        delete m_made;
    }
}

bool ShareContext::made() const {
    return qt_gl_global_share_context() != nullptr;
}

void ShareContext::make() {
    if (made() || m_failed || m_maker != nullptr) {
        return;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        // Without the toolkit's windowing there is no OpenGL to reach: the maker would make
        // its context with nothing under it.
        m_failed = true;
        QMetaObject::invokeMethod(this, &ShareContext::settled, Qt::QueuedConnection);
        return;
    }
    QThread* const windowThread = thread();
    m_maker = QThread::create([this, windowThread] {
        auto* context = new QOpenGLContext;
        if (context->create()) {
            // Handed to the window thread, where the engine's contexts take it as their
            // share; it is current nowhere.
            context->moveToThread(windowThread);
            // With its group, which the last context of it deletes: from the event loop of
            // the group's thread, where this one has none.
            context->shareGroup()->moveToThread(windowThread);
            m_made = context;
        } else {
            delete context;
        }
    });
    m_maker->setObjectName(QStringLiteral("ShareContext"));
    connect(m_maker, &QThread::finished, this, &ShareContext::onMakerDone);
    m_maker->start();
}

void ShareContext::onMakerDone() {
    m_maker->wait();
    delete std::exchange(m_maker, nullptr);
    if (m_made != nullptr) {
        m_made->setParent(QCoreApplication::instance());
        // It goes with the application; an application made after it makes its own.
        connect(m_made, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
        qt_gl_set_global_share_context(std::exchange(m_made, nullptr));
    } else {
        m_failed = true;
    }
    emit settled();
}

}  // namespace windows
