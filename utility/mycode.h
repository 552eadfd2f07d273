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
// The class needs nothing set up: without the client it works with the platform's own
// facts (platform/runtime.h: the ANSI code page GBK, 15 s for each phase of an HTTP
// exchange). It is not thread-safe: the text conversions share one codec, so calls come
// from one thread at a time, the application's where there is one. A message box that a
// method shows needs a widget application and its thread; elsewhere (a console program)
// the box's text goes to standard error and the method goes on as if it had been closed.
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

    // The walking methods visit every control of the main window in control order and
    // act on those named exactly ctl_name (case counts). A failure stops the walk and
    // passes to the caller; controls changed before it stay changed: no main window
    // (Failure::objectNotSet()), a single control of that name (Failure::notAnArray()),
    // a matching control without the property or refusing the value (the control model's
    // Failure). A name that no control bears does nothing.

    // Sets Value to ctl_index_val on the elements from ctl_index_1 to ctl_index_2, both
    // included; a first bound above the second matches none.
    void set_check_val(QString ctl_name, qint16 ctl_index_1, qint16 ctl_index_2,
                       quint8 ctl_index_val);
    // Sets BackColor to ctl_yanse on the elements from ctl_index_ks to ctl_index_js, both
    // included; a first bound above the second matches none.
    void set_button_color(QString ctl_name, qint16 ctl_index_ks, qint16 ctl_index_js,
                          Colour ctl_yanse);

    // Sets Button's face: bz 1 to color_1, 2 to color_2, 3 toggles (color_1 turns to
    // color_2, any other colour, or one that cannot be read, to color_1); any other bz does
    // nothing. A colour the button refuses leaves it as it was. Never throws.
    void SetButtonColor_diandong(QPushButton& Button, quint8 bz, Colour color_1, Colour color_2);

    // Gives each element whose index code (at least three digits: "000", "012") occurs
    // anywhere in str_one the BackColor ys_one, then each whose code occurs in str_all
    // ys_all; one in both ends with ys_all. The texts are searched as they are, so codes
    // written next to each other also match across the join.
    void set_Button_ys_duo_1(QString ctl_name, QString str_one, Colour ys_one, QString str_all,
                             Colour ys_all);

    // Keeps the code units of yuan_str that occur in mubiao_str (compared exactly) and
    // makes every other unit a space; then drops the outer spaces and shortens every run
    // of spaces to one, so the kept units stand in groups parted by single spaces. A space
    // of yuan_str always parts groups. Work and result grow linearly with yuan_str.
    // Never throws.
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

    // Hands an address to the desktop: a web address to the browser, a mail address to
    // the mail program, a QQ address to QQ. The empty text, and a text of white space
    // alone, does nothing. A web address is read as a browser's address bar reads it
    // (platform::webAddressOf: white space around it dropped, spaces and the like
    // percent-encoded, "www." taken as http://), and only http:// and https:// addresses
    // are web addresses; mailto: and tencent://message/ addresses are read as strictly
    // (platform/messageaddress.h), since addresses come from the network. Anything else
    // (a path, file:, javascript:, another scheme, a mail or QQ address out of form), and
    // a request that the desktop cannot take at all, shows "出现错误，未能打开下载页面"
    // titled "提示": the user learns that nothing opened. Never throws; does not wait.
    void op_url(QString url);

    // Waits ys_time seconds on the millisecond tick counter, pumping events about once a
    // millisecond; zero, negative and non-finite delays return at once. Never throws.
    void yanshi(double ys_time);

    // The file methods take ls_url as a path, a relative one from the current folder, and
    // hold the file only within the call: it is closed on every path, failures included.
    // Byte access (read_data, read_data_byte, wrid_data_byte) opens for reading and
    // writing, or for reading only where writing is not allowed; it creates a missing file
    // empty and never shortens one.

    // The whole file decoded from the ANSI code page, without leading and trailing spaces
    // (U+0020 only). A path that cannot be opened, or an empty file, gives the empty text.
    // Never throws.
    QString read_data(QString ls_url);

    // Replaces the file's content with sj, without leading and trailing spaces (U+0020
    // only), in the ANSI code page, followed by CR LF; events are pumped after the file is
    // opened, before the write. A regular file with one name, owned by the user in a
    // folder the user may write, gets the line in one step at the end, and any failure
    // leaves its old content whole. Any other file (a FIFO, a device, one with other
    // names, of another owner or group, in a folder the user may not write) is written in
    // place, through symbolic links, and emptied just before the write, so that it stays
    // what it is; a failure part-way leaves it as far as written. A FIFO without a reader
    // is not opened, and a reader or device that takes nothing for 15 s ends the write.
    // Failures end the call silently. Never throws.
    void wrid_data(QString ls_url, QString sj);

    // A QStringList of L + 1 empty texts, L being the file's length in bytes; the file's
    // bytes are not carried into it. A path that cannot be opened gives an empty
    // QStringList. Never throws.
    QVariant read_data_byte(QString ls_url);

    // Writes the elements of sj in the ANSI code page one after the other from the first
    // byte, with nothing between them; bytes of the old content beyond them stay. Pumps
    // events between opening and writing. Throws Failure::pathAccess() when the file cannot
    // be opened or written (one that may only be read cannot be written); what was written
    // before the failure stays.
    void wrid_data_byte(QString ls_url, QStringList& sj);

    // A random code: the last cd digits of a number from 999999 to 1999997 drawn after
    // re-seeding from the time of day (all of it when cd is at least its length, the
    // empty text for 0). Pumps events first. Throws Failure::invalidArgument() for a
    // negative cd.
    QString get_sjm(qint16 cd);

    // The numbers of exactly data_moshi digits in data_sj (any unit but an ASCII digit
    // parts numbers; full-width digits too), once each and ascending, behind their count:
    // "3[*]05 12 99". Modes 2 to 5 list up to 99, 999, 9999, 99999, zero-padded to their
    // width; any other mode lists at most the number 0, written "0". Nothing listed gives
    // "0[*]". Gets its digit runs from only_str on mycode_instance(), creating it if need
    // be. Throws Failure::overflow() for a number of that width above 2147483647, and
    // Failure::subscriptOutOfRange() for one of 100000 or more (possible from mode 6 on).
    // hang_cd is neither read nor written.
    QString dd2345x_zhantie(QString data_sj, quint8 data_moshi, quint8& hang_cd);

    // Appends str without its outer spaces (U+0020 only) to list, first clearing the list
    // when it holds more than cd items; once it holds more than two, selects the new
    // last item, which a single-selection list makes current and scrolls into view.
    void list_add_news(QListWidget& list, QString str, qint32 cd);

    // The drawing methods draw on Pic's kept image in Pic's own scale unit and leave the
    // drawing state that they set on Pic for later drawing. They handle no failure: the
    // Failure of a refused value passes to the caller, and what a method set before it
    // stays set.

    // Sets Pic's DrawWidth to line_dx rounded half to even (2.5 gives 2, 3.5 gives 4),
    // then draws the line from (x1, y1) to (x2, y2) in ys. A width that is no number or
    // lies beyond 16 bits throws Failure::overflow(), one below 1
    // Failure::invalidPropertyValue(); both before anything changes or is drawn.
    void pic_line(PictureBox& Pic, float x1, float y1, float x2, float y2, float line_dx,
                  Colour ys);
    // Sets Pic's FontSize to dx points, ForeColor to ys and the position to (x, y), then
    // prints str there; afterwards the position is at the left edge, one line lower.
    void pic_wrid(PictureBox& Pic, float x, float y, QString str, float dx, Colour ys);
    // Sets Pic's FillStyle to solid and FillColor to ys_nei, then draws the circle of
    // centre (x, y) and radius r outlined in ys_wai at the current DrawWidth.
    void pic_yuan(PictureBox& Pic, float x, float y, float r, Colour ys_nei, Colour ys_wai);
    // Draws the box of the opposite corners (x1, y1) and (x2, y2) outlined in ys at the
    // current DrawWidth, its inside following the current FillStyle and FillColor (on a
    // fresh picture box: an outline only).
    void pic_fangkuai(PictureBox& Pic, float x1, float y1, float x2, float y2, Colour ys);

    // Selects the last character of t's text; an empty text is left alone. Never throws.
    void text_goto_di(QLineEdit& t);

    // The dictionary loaders: dstr is a list of lines split at CR LF only; a line of
    // exactly 4, 6 or 8 characters (2x, 3x, 4x) is a record of two-character groups, and
    // the loader stores the 16-bit integer 1, converted to the element kind, into the cell
    // of a's VArray (utility/varray.h) that the groups name, first group first. A group
    // reads as its longest numeric prefix after leading spaces (none gives 0), rounded half
    // to even. Lines of other lengths are skipped. The first failure (a holding no VArray,
    // one of another number of dimensions, an index outside the bounds) ends the load
    // silently: cells set before stay set, later lines are not read. The array is never
    // resized or cleared. Never throws.
    void zidian_pk10_2x(QVariant& a, QString dstr);
    void zidian_pk10_3x(QVariant& a, QString dstr);
    void zidian_pk10_4x(QVariant& a, QString dstr);

    // Decodes nibble text: each group of four code units gives the code V spelt by the
    // low four bits of their ANSI codes, first unit first (a unit without a form in the
    // code page has the code of "?"), and V becomes the single byte V (below 256) or the
    // lead and trail bytes of V, decoded through the code page in force: a pair that is no
    // double-byte character gives what the code page makes of its two bytes (0x4142 gives
    // "AB", a byte that is no character U+FFFD). V = 0 gives U+0000. Code is left as it
    // was. Throws Failure::invalidArgument() when Code's length is not a multiple of four.
    QString jiemi_china(QString& Code);
};
