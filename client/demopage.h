#pragma once

class Fmain;

namespace client {
class Link;
}

// moc cannot read identifiers beyond ASCII, so it skips the module name below.
#ifndef Q_MOC_RUN

// The demonstration page module: the server's page in the main window's web view.
namespace 调用IE打开图片 {

// Sizes Web1 to the inner area of Pic_kuang, starts loading the link's base_url +
// "pic_show.html" and shows the view at once, without waiting for the page. A failure in
// any step ends the procedure silently; a failure before the view is shown leaves Lpic
// showing. Never throws.
void show_demo_page(Fmain& window, const client::Link& link);

}  // namespace 调用IE打开图片

#endif  // Q_MOC_RUN
