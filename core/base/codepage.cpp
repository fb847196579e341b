#include "core/base/codepage.h"

#include <cerrno>
#include <iconv.h>

namespace wf {
namespace {

QByteArray convert(const char *to, const char *from, const QByteArray &in, bool *ok)
{
    if (ok)
        *ok = true;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (ok)
            *ok = false;
        return {};
    }
    QByteArray out;
    out.resize(in.size() * 4 + 16);
    char *inPtr = const_cast<char *>(in.constData());
    size_t inLeft = size_t(in.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    bool good = true;
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)) {
            if (errno == E2BIG) {
                const qsizetype used = outPtr - out.data();
                out.resize(out.size() * 2);
                outPtr = out.data() + used;
                outLeft = size_t(out.size() - used);
                continue;
            }
            good = false; // EILSEQ or EINVAL: not valid in the source encoding
            break;
        }
    }
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    iconv_close(cd);
    out.resize(outPtr - out.data());
    if (ok)
        *ok = good;
    return out;
}

} // namespace

QString fromCp936(const QByteArray &bytes, bool *ok)
{
    return QString::fromUtf8(convert("UTF-8", "CP936", bytes, ok));
}

QByteArray toCp936(const QString &text, bool *ok)
{
    return convert("CP936", "UTF-8", text.toUtf8(), ok);
}

QByteArray cutCp936(const QByteArray &bytes, int maxBytes)
{
    int i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const int width = (c >= 0x81 && c <= 0xFE && i + 1 < bytes.size()) ? 2 : 1;
        if (i + width > maxBytes)
            break;
        i += width;
    }
    return bytes.left(i);
}

int cp936Length(const QString &text)
{
    int n = 0;
    for (const QChar c : text) {
        if (c.isLowSurrogate())
            continue;
        n += c.unicode() < 0x80 ? 1 : 2;
    }
    return n;
}

} // namespace wf
