#pragma once

#include <QtGlobal>

// moc cannot read identifiers beyond ASCII, so it skips the module names below.
#ifndef Q_MOC_RUN

// The captcha and keyword submission module.
namespace 验证码和提交关键词 {

// Mode 1 fetches a captcha from base_url + "tijiao.asp" and shows it in Lyzm; mode 2
// checks the four boxes and the captcha, submits the keyword and reports the outcome in a
// message box; any other mode does nothing. Never throws: a failure is reported in the
// message box, in both modes.
void captcha_and_submit(qint32 mode);

}  // namespace 验证码和提交关键词

#endif  // Q_MOC_RUN
