#pragma once
#include <QByteArray>
#include <QString>

namespace wf {

// Conversions between UTF-16 text and the simplified-Chinese code page 936 (GBK), through iconv.
// Both report failure instead of guessing: *ok is false for bytes that are not valid CP936 or text
// that CP936 cannot hold.
QString fromCp936(const QByteArray &bytes, bool *ok = nullptr);
QByteArray toCp936(const QString &text, bool *ok = nullptr);

// The longest prefix of CP936 bytes that is at most maxBytes long and never ends inside a
// two-byte character.
QByteArray cutCp936(const QByteArray &bytes, int maxBytes);

// Byte length of a text in CP936 (a Chinese character counts 2, ASCII 1); characters CP936 cannot
// hold count 2.
int cp936Length(const QString &text);

} // namespace wf
