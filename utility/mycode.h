#pragma once

#include "platform/colour.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class QListWidget;
class QLineEdit;
class QPushButton;
class PictureBox;

// The general-purpose utility class: HTTP request and escaping, URL opening, delay,
// random digit codes, clipboard, whole-file access, control styling, picture drawing,
// number lists, dictionary loading and a text decoder.
//
// The class holds no state: any two instances behave alike, and creating or destroying
// one does nothing. Callers reach it through mycode_instance() (utility/mycode_instance.h).
// Each method's own contract says what a failure gives: nothing, an empty result, a
// message box, or a Failure thrown to the caller. Methods that pump events let other
// handlers run, and call these methods again, before they return.
//
// The methods are declared in the order of the class's method table; each theme is
// defined in a source file of its own (mycode_http.cpp, mycode_shell.cpp, ...).
class mycode {
public:
    // Sends one form field "id" holding the escaped XmlHttpData: a GET when XmlHttpMode
    // is exactly "GET", a form POST otherwise, the body going with either method. Returns
    // the reply body decoded from the ANSI code page when the status is 200, the empty
    // text on any other status or any failure. Never throws. Pumps events while it waits.
    QString XMLHttpRequest(QString XmlHttpMode, QString XmlHttpURL, QString XmlHttpData);

    // Escapes per UTF-16 code unit: ASCII letters, digits and - _ . ! ~ * ' ( ) pass;
    // other units up to 0xFE become "%XX", units from 0xFF up "%uXXXX" (upper-case hex).
    QString Escape(QString Text);

    void set_check_val(QString ctl_name, qint16 ctl_index_1, qint16 ctl_index_2,
                       quint8 ctl_index_val);
    void set_button_color(QString ctl_name, qint16 ctl_index_ks, qint16 ctl_index_js,
                          Colour ctl_yanse);
    void SetButtonColor_diandong(QPushButton& Button, quint8 bz, Colour color_1, Colour color_2);
    void set_Button_ys_duo_1(QString ctl_name, QString str_one, Colour ys_one, QString str_all,
                             Colour ys_all);
    QString only_str(QString yuan_str, QString mubiao_str);
    // One attempt to put mystr on the clipboard as plain text: pumps events, clears the
    // clipboard, sets the text. Returns "ok", or the empty text on any failure (after a
    // clear that succeeded the clipboard is then empty). Shows nothing, never throws.
    QString get_zt_f_ng(QString mystr);

    // Up to 100 attempts of get_zt_f_ng. The first "ok" shows the copy notice Fts
    // modally and returns once it has closed itself; after 100 failures shows
    // "本次复制出现错误，请再次复制！" titled "错误提示". A failure in showing the notice
    // passes to the caller.
    void data_cp(QString mysj);

    // The clipboard's plain text without leading and trailing spaces (U+0020 only). While
    // another program holds the clipboard, retries with events pumped for at most 2
    // seconds, then gives the empty text; any other failure gives the empty text.
    QString get_ztb();

    // Hands a web address to the desktop's browser. The empty text does nothing. Only
    // absolute http:// and https:// addresses are handed over, since addresses come from
    // the network; others are declined silently. When the desktop cannot take the request
    // at all, shows "出现错误，未能打开下载页面" titled "提示". Never throws; does not wait.
    void op_url(QString url);

    // Waits ys_time seconds on the millisecond tick counter, pumping events about once a
    // millisecond; zero, negative and non-finite delays return at once. Never throws.
    void yanshi(double ys_time);

    QString read_data(QString ls_url);
    void wrid_data(QString ls_url, QString sj);
    QVariant read_data_byte(QString ls_url);
    void wrid_data_byte(QString ls_url, QStringList& sj);

    // A random code: the last cd digits of a number from 999999 to 1999997 drawn after
    // re-seeding from the time of day (all of it when cd is at least its length, the
    // empty text for 0). Pumps events first. Throws Failure::invalidArgument() for a
    // negative cd.
    QString get_sjm(qint16 cd);

    QString dd2345x_zhantie(QString data_sj, quint8 data_moshi, quint8& hang_cd);
    void list_add_news(QListWidget& list, QString str, qint32 cd);
    void pic_line(PictureBox& Pic, float x1, float y1, float x2, float y2, float line_dx,
                  Colour ys);
    void pic_wrid(PictureBox& Pic, float x, float y, QString str, float dx, Colour ys);
    void pic_yuan(PictureBox& Pic, float x, float y, float r, Colour ys_nei, Colour ys_wai);
    void pic_fangkuai(PictureBox& Pic, float x1, float y1, float x2, float y2, Colour ys);
    void text_goto_di(QLineEdit& t);
    void zidian_pk10_2x(QVariant& a, QString dstr);
    void zidian_pk10_3x(QVariant& a, QString dstr);
    void zidian_pk10_4x(QVariant& a, QString dstr);
    QString jiemi_china(QString& Code);
};
