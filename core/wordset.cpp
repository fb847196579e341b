#include "core/wordset.h"
#include "core/lessondb.h"

namespace wf {

QString wordSetId(const QString &courseKey)
{
    return courseKey + QStringLiteral("单词");
}

bool readWordSet(LessonDb &db, const QString &courseKey, std::vector<Word> *words, QString *error)
{
    words->clear();
    const bool ok = db.readSet(QStringLiteral("study"), wordSetId(courseKey),
                               {QStringLiteral("jp"), QStringLiteral("fy"), QStringLiteral("cn"), QStringLiteral("start"),
                                QStringLiteral("end"), QStringLiteral("sound")},
                               [&](const QString *v) { words->push_back({v[0], v[1], v[2], v[3], v[4], v[5]}); });
    if (!ok && error)
        *error = db.lastError();
    return ok;
}

} // namespace wf
