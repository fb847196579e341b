/*
 * Names, locates and stores recorded attempts. keepAttempt() joins the steps: attemptPath() checks
 * the name, the folder is made, waveBytes() builds the content and replaceFileContent() stores it.
 * The pattern in attemptPath() must keep accepting what attemptFileName() makes, so the two change
 * together.
 */
#include "core/shadowing/attemptfile.h"
#include "core/base/atomicfile.h"
#include "core/base/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QtEndian>

namespace wf {

QString attemptFolder(const DataTree &tree)
{
    return tree.path(QStringLiteral("data/shadowing"));
}

QString attemptFileName(const QString &course, const QString &word, const QDateTime &at)
{
    // The tab keeps course "a" with word "bc" apart from course "ab" with word "c".
    const QByteArray hash = QCryptographicHash::hash((course + QLatin1Char('\t') + word).toUtf8(), QCryptographicHash::Sha1);
    return at.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmsszzz")) + QLatin1Char('-')
           + QString::fromLatin1(hash.toHex().left(12)) + QStringLiteral(".wav");
}

QString attemptPath(const DataTree &tree, const QString &name)
{
    // Also admits a further "-<number>" before the suffix, which attemptFileName() itself does not
    // add.
    static const QRegularExpression form(QStringLiteral("^[0-9]{8}-[0-9]{9}-[0-9a-f]{12}(-[0-9]+)?\\.wav$"));
    if (!form.match(name).hasMatch())
        return {};
    return attemptFolder(tree) + QLatin1Char('/') + name;
}

QByteArray waveBytes(const std::vector<qint16> &samples, int rate)
{
    const quint32 data = quint32(samples.size() * 2);
    QByteArray out;
    out.reserve(int(44 + data));
    auto put32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto put16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF", 4);
    // The size of all that follows this field: 100 samples make 200 bytes of data, 236 here and a
    // file of 244.
    put32(36 + data);
    out.append("WAVEfmt ", 8);
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(quint32(rate));
    // Bytes per second: two for each sample, so 16000 samples a second give 32000.
    put32(quint32(rate) * 2);
    put16(2);
    put16(16);
    out.append("data", 4);
    put32(data);
    for (const qint16 s : samples)
        put16(quint16(s));
    return out;
}

bool keepAttempt(const DataTree &tree, const QString &name, const std::vector<qint16> &samples, int rate,
                 QString *error)
{
    const QString path = attemptPath(tree, name);
    if (path.isEmpty())
        return fail(error, QStringLiteral("录音的文件名无效：%1").arg(name));
    if (!QDir().mkpath(attemptFolder(tree)))
        return fail(error, QStringLiteral("无法建立文件夹 %1").arg(QDir::toNativeSeparators(attemptFolder(tree))));
    return replaceFileContent(path, waveBytes(samples, rate), error);
}

} // namespace wf
