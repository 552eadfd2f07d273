#include "demopage.h"

#include "client/startup.h"
#include "windows/demoview.h"
#include "windows/fmain.h"
#include "windows/picturebox.h"

#include <QMargins>
#include <QUrl>

#include <exception>

namespace 调用IE打开图片 {

void show_demo_page(Fmain& window) {
    try {
        DemoView* view = window.Web1();
        const PictureBox* frame = window.Pic_kuang();
        // Inside the frame's focus frame: the page is drawn in a native window, which
        // would cover the frame that shows the focus on Pic_kuang.
        const QMargins edge = frame->focusFrameMargins();
        view->setGeometry(edge.left(), edge.top(),
                          static_cast<int>(frame->scaleWidth()) - edge.left() - edge.right(),
                          static_cast<int>(frame->scaleHeight()) - edge.top() - edge.bottom());
        view->load(QUrl(软件初始化::base_url + QStringLiteral("pic_show.html")));
        view->setVisible(true);
    } catch (const std::exception&) {
        // The page is a decoration: whatever failed, the client goes on without it.
    }
}

}  // namespace 调用IE打开图片
