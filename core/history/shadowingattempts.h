#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "core/history/historyfile.h"

namespace wf {

// One shadowing attempt: the learner said a word after its model clip.
struct ShadowingAttempt
{
    QString course;          // the course key
    QString word;            // the word's Japanese text (jp)
    qint64 attemptedAt = 0;  // Unix seconds, UTC
    std::optional<int> figure; // the similarity figure, 0 to 100; none when nothing voiced was heard
    QString recording;       // the attempt's file name under data/shadowing/ (attemptfile.h)

    bool operator==(const ShadowingAttempt &) const = default;
};

// A word of a course with its attempts, for the list of the history window.
struct ShadowedWord
{
    QString word;
    int attempts = 0;
    std::optional<int> latest, best; // figures
    qint64 lastAt = 0;
};

// The attempts kept in the history file, table `shadowing_attempts` (course, word, attempted_at,
// figure, recording), made by the first attempt stored. Writes go through the write queue
// (historywrites.h); reading a history without the table gives no attempts.
class ShadowingAttempts
{
public:
    // The statements that make the table and its index where the file lacks them.
    static QStringList tableStatements();

    explicit ShadowingAttempts(QString path, int busyTimeoutMs = 5000);

    // Stores one attempt in a transaction of its own. `once`: the journal's name of the write; an
    // attempt stored once under it is not stored again. *setAsideAs as HistoryFile::write says.
    bool append(const ShadowingAttempt &attempt, QString *error, QString *setAsideAs = nullptr, const QString &once = {});
    HistoryFile::Failure lastFailure() const { return m_file.lastFailure(); }
    const HistoryFile &file() const { return m_file; }

    // The attempts at one word, oldest first.
    std::optional<QList<ShadowingAttempt>> attempts(const QString &course, const QString &word, QString *error);
    // The words of a course with attempts, the latest attempted first.
    std::optional<QList<ShadowedWord>> words(const QString &course, QString *error);

private:
    bool hasTable(bool *has, QString *error);
    HistoryFile m_file;
};

// An attempt as the write queue and its journal keep it, and back: nullopt with *why when the fields
// are not those of an attempt.
QJsonObject attemptToJson(const ShadowingAttempt &attempt);
std::optional<ShadowingAttempt> attemptFromJson(const QJsonObject &o, QString *why);

} // namespace wf
