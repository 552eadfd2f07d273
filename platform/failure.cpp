/*
 * Pairs error numbers with fixed Chinese texts; the factories only build a Failure, and throwing
 * it is left to the caller.
 */
#include "failure.h"

#include <utility>

// m_utf8 reads m_description, not the moved-from parameter, so the members must stay declared in
// this order. Storing the bytes keeps what()'s pointer valid after it returns.
Failure::Failure(qint32 number, QString description)
    : m_number(number), m_description(std::move(description)), m_utf8(m_description.toUtf8()) {}

Failure Failure::invalidArgument() {
    // The braced return here and below needs the constructor to stay non-explicit.
    return {5, QStringLiteral("无效的过程调用或参数")};
}
Failure Failure::overflow() {
    return {6, QStringLiteral("溢出")};
}
Failure Failure::subscriptOutOfRange() {
    return {9, QStringLiteral("下标越界")};
}
Failure Failure::typeMismatch() {
    return {13, QStringLiteral("类型不匹配")};
}
Failure Failure::objectNotSet() {
    return {91, QStringLiteral("对象变量或 With 块变量未设置")};
}
Failure Failure::pathAccess() {
    return {75, QStringLiteral("路径/文件访问错误")};
}
Failure Failure::invalidPropertyValue() {
    return {380, QStringLiteral("无效的属性值")};
}
Failure Failure::noSuchElement() {
    return {340, QStringLiteral("控件数组元素不存在")};
}
Failure Failure::notAnArray() {
    return {343, QStringLiteral("对象不是一个数组")};
}
Failure Failure::propertyNotSupported() {
    return {438, QStringLiteral("对象不支持该属性或方法")};
}
Failure Failure::clipboardBusy() {
    return {521, QStringLiteral("不能打开剪贴板")};
}
