#pragma once

#include <QObject>

class QOpenGLContext;
class QThread;

namespace windows {

// The OpenGL context that the demo page's drawing shares its textures with, as the toolkit
// makes it at start-up for programs that link the browser engine from the start (the
// toolkit's global share context), made here on a thread of its own: loading the OpenGL
// driver and making its first context takes most of 100 ms with a software renderer, time
// that the window thread spends on the user's keys meanwhile. The toolkit makes contexts on
// other threads itself (Qt Quick's render thread); the window thread makes nothing of OpenGL
// while this one is made: the engine waits for it. One for the program, kept to its end.
class ShareContext final : public QObject {
    Q_OBJECT
public:
    // The program's, made on first use as a child of the application; one application's
    // context goes with it, and an application made after it has a new one.
    static ShareContext& instance();

    // Starts making the context, unless it is made, being made, or cannot be made here. A
    // program without a QGuiApplication (a QCoreApplication's, or none yet) has failed().
    void make();
    bool made() const;
    // No OpenGL context could be made here: the engine cannot draw.
    bool failed() const { return m_failed; }

    // Waits for a context being made, as the end of the program's event loop does.
    ~ShareContext() override;

signals:
    // The context is made, or could not be: once, from the event loop, after make().
    void settled();

private:
    explicit ShareContext(QObject* parent);
    void onMakerDone();

    QThread* m_maker = nullptr;
    QOpenGLContext* m_made = nullptr;  // by the maker, once it has made it
    bool m_failed = false;
};

}  // namespace windows
