#include "demopage.h"

#include "client/link.h"
#include "windows/demoview.h"
#include "windows/fmain.h"
#include "windows/picturebox.h"

#include <QUrl>

#include <exception>

namespace 调用IE打开图片 {

void show_demo_page(Fmain& window, const client::Link& link) {
    try {
        DemoView* view = window.Web1();
        const PictureBox* frame = window.Pic_kuang();
        view->resize(static_cast<int>(frame->scaleWidth()), view->height());
        view->resize(view->width(), static_cast<int>(frame->scaleHeight()));
        view->load(QUrl(link.base_url() + QStringLiteral("pic_show.html")));
        view->setVisible(true);
    } catch (const std::exception&) {
        // The page is a decoration: whatever failed, the client goes on without it.
    }
}

}  // namespace 调用IE打开图片
