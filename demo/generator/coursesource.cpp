#include "coursesource.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringConverter>
#include <QTextStream>

namespace demo {
namespace {

// The tab-separated rows of a file, each with at least `minFields` fields.
bool readRows(const QString &path, int minFields, QList<QStringList> *rows, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNo;
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList fields = line.split(QLatin1Char('\t'));
        for (QString &f : fields)
            f = f.trimmed();
        if (fields.size() < minFields || fields.mid(0, minFields).contains(QString())) {
            *error = QStringLiteral("%1:%2: expected %3 tab-separated fields")
                         .arg(QFileInfo(path).fileName()).arg(lineNo).arg(minFields);
            return false;
        }
        rows->append(fields);
    }
    return true;
}

bool readEntries(const QString &path, QList<Entry> *entries, QString *error)
{
    QList<QStringList> rows;
    if (!readRows(path, 3, &rows, error))
        return false;
    for (const QStringList &r : rows) {
        const QString spoken = r.size() > 3 && !r[3].isEmpty() ? r[3] : r[1];
        entries->append(Entry{r[0], r[1], r[2], spoken, r.value(4)});
    }
    return true;
}

bool checkWords(const Course &c, QString *error)
{
    if (c.words.size() < 4) {
        *error = QStringLiteral("course %1 has %2 words; four options need at least 4").arg(c.key).arg(c.words.size());
        return false;
    }
    QSet<QString> jp, cn;
    for (const Entry &e : c.words) {
        if (jp.contains(e.jp) || cn.contains(e.cn)) {
            *error = QStringLiteral("course %1: \"%2\" (%3) repeats a word or a meaning").arg(c.key, e.jp, e.cn);
            return false;
        }
        jp.insert(e.jp);
        cn.insert(e.cn);
    }
    return true;
}

} // namespace

bool readCourses(const QString &dir, QList<Course> *courses, QString *error)
{
    QList<QStringList> rows;
    if (!readRows(dir + QStringLiteral("/courses.tsv"), 4, &rows, error))
        return false;
    QSet<QString> keys;
    for (const QStringList &r : rows) {
        Course c{r[0], r[1], r[2], r[3], {}, {}};
        if (keys.contains(c.key)) {
            *error = QStringLiteral("courses.tsv: course key %1 appears twice").arg(c.key);
            return false;
        }
        keys.insert(c.key);
        if (!readEntries(dir + QLatin1Char('/') + c.key + QStringLiteral(".tsv"), &c.words, error)
            || !checkWords(c, error))
            return false;
        const QString textFile = dir + QLatin1Char('/') + c.key + QStringLiteral("-text.tsv");
        if (QFileInfo::exists(textFile) && !readEntries(textFile, &c.text, error))
            return false;
        courses->append(c);
    }
    if (courses->isEmpty()) {
        *error = QStringLiteral("courses.tsv lists no course");
        return false;
    }
    return true;
}

} // namespace demo
